// The faces of a copy's text marks, written once each into the copy as Identity-encoded CID
// fonts: the font program cut down to the glyphs used (whole when it cannot be cut),
// the widths of the glyphs used, and a ToUnicode map so the text can be copied and searched.
#pragma once

#include "platform/pdf/pdf_markup.h"
#include "platform/pdf/private/mupdf.h"

#include <map>
#include <string>
#include <vector>

namespace quarrix::pdf::detail {

// One face, ready to be written: everything computed before the C calls.
struct PreparedFont {
    std::string baseFont;      // the PostScript name, with a subset tag when cut down
    std::string program;       // the bytes to embed
    bool isTrueType = true;    // glyf outlines (FontFile2), else OpenType with CFF (FontFile3)
    std::vector<std::pair<int, double>> widths;  // glyph → advance in thousandths of the size
    std::string toUnicode;     // the ToUnicode CMap
    fz_rect bbox{};            // thousandths
    int ascent = 0;
    int descent = 0;
};

// Collects which glyphs of which faces the marks of a copy use.
class FontCollection {
public:
    // Records the glyphs of `block`; returns the copy-wide number of each of its faces.
    std::vector<size_t> add(const TextBlock& block);
    // The faces as they will be written. Throws PdfFailure when a face cannot be read.
    std::vector<PreparedFont> prepare() const;

private:
    struct Used {
        FontFace face;
        std::map<int, std::vector<int>> characters;  // glyph → the characters it first stood for
    };
    std::vector<Used> m_faces;
};

// The width the copy's font gives a glyph, in thousandths of the size: where a reader's pen
// moves after it unless the text says otherwise.
double glyphWidth(const FontFace& face, int glyph);

// Adds the font dictionary of `font` to `document`; returns a new reference. C calls only.
pdf_obj* addFont(fz_context* context, pdf_document* document, const PreparedFont& font);

}  // namespace quarrix::pdf::detail
