// Invisible text over the pages of a PDF, so that a scanned page can be searched, selected and
// copied while it looks exactly as before: the words are drawn in text render mode 3 (neither
// filled nor stroked) with a font whose glyphs are blank, after the page's own drawing, which is
// wrapped in q … Q so that whatever state it leaves behind cannot move the words.
//
// A TextLayerWriter belongs to the thread of its Document. Every failure is a PdfFailure.
#pragma once

#include <string>
#include <vector>

#include "platform/pdf/pdf_document.h"

struct pdf_obj;

namespace quarrix::pdf {

struct InvisibleWord {
    std::string text;  // UTF-8
    // In points on the page as shown (origin at the top left of the visible box, the page's
    // rotation applied): the baseline under the word from its left end to its right end.
    double startX = 0, startY = 0, endX = 0, endY = 0;
    // The font size in points, normally the height of the word's line.
    double size = 0;
    // A word that ends its line gets no space after it, so copied text keeps one line per line.
    bool isLineEnd = false;
};

class TextLayerWriter {
public:
    // `fontFile`: a TrueType font to embed for the blank glyphs (tesseract's pdf.ttf), or empty
    // to refer to the font by name only.
    TextLayerWriter(Document& document, std::string fontFile);
    ~TextLayerWriter();
    TextLayerWriter(const TextLayerWriter&) = delete;
    TextLayerWriter& operator=(const TextLayerWriter&) = delete;

    // Adds the words over page `index` (0-based). No words: the page is left untouched.
    void addWords(int index, const std::vector<InvisibleWord>& words);

private:
    pdf_obj* font();

    Document& m_document;
    std::string m_fontFile;
    pdf_obj* m_font = nullptr;  // made on first use, shared by every page of the document
};

}  // namespace quarrix::pdf
