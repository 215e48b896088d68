// What the PDF editor needs from MuPDF: a source document read page by page (sizes, turns and
// lines of text with their boxes, in page space), and a writer that assembles a new document from
// pages of one or more sources, each with its own turn and marks, then saves it flattened or not,
// protected or not. The marks carry appearance streams of our own, so a reader draws exactly what
// the editor drew (smoothed ink stays smooth), and a moved mark needs only a new rectangle.
//
// Page space is the page's PDF user space: points, origin at the bottom left of the media box,
// y upwards, before the page's /Rotate is applied. A MarkupSource belongs to the thread that
// opened it. Every failure is a PdfFailure.
#pragma once

#include "platform/pdf/pdf_document.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quarrix::pdf {

struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
};

struct Color {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;
};

struct TextLine {
    Rect bounds;  // page space
    std::string text;
};

enum class MarkKind { Highlight, Underline, StrikeOut, Ink, Square };

struct Mark {
    MarkKind kind = MarkKind::Square;
    Rect bounds;                 // page space
    Color color;                 // stroke or text-mark colour; alpha 0 draws no stroke
    std::optional<Color> interior;
    double lineWidth = 0;
    // Text marks: the quadrilateral (top-left, top-right, bottom-left, bottom-right) relative to
    // the bounds' origin. Ink: the strokes' points relative to the bounds' origin.
    std::vector<Point> quad;
    std::vector<std::vector<Point>> strokes;
    // The annotation's author (/T); empty for none.
    std::string author;
    // A white-out: when the copy is flattened, the page content under it is removed for real.
    bool removesCoveredContent = false;
};

class MarkupSource;

struct CopyPage {
    const MarkupSource* source = nullptr;
    int index = 0;
    int rotation = 0;  // 0, 90, 180 or 270
    std::vector<Mark> marks;
};

struct CopyOptions {
    // Draw every annotation (ours and those the pages brought) into the page content.
    bool flatten = false;
    // Protect the copy with AES-256 under this password (as user and owner password).
    std::optional<std::string> password;
};

class MarkupSource {
public:
    // Throws PdfFailure Damaged when the file is no PDF MuPDF can read or repair.
    static MarkupSource open(const std::filesystem::path& file);

    MarkupSource(MarkupSource&& other) noexcept;
    MarkupSource& operator=(MarkupSource&& other) noexcept;
    MarkupSource(const MarkupSource&) = delete;
    MarkupSource& operator=(const MarkupSource&) = delete;
    ~MarkupSource();

    // The file it was opened from (other threads open their own copy of it to draw its pages).
    const std::filesystem::path& file() const { return m_file; }

    bool needsPassword() const;
    bool authenticate(const std::string& password);

    int pageCount() const;
    // The visible page box (the crop box within the media box) in page space, unturned.
    Rect pageBox(int index) const;
    // The page's /Rotate brought into 0, 90, 180, 270.
    int rotation(int index) const;
    // The page's lines of text, top to bottom as MuPDF reads them, with boxes in page space.
    std::vector<TextLine> textLines(int index) const;

    // Writes the pages, in order, to `file`, which must not exist.
    static void writeCopy(const std::vector<CopyPage>& pages, const CopyOptions& options,
                          const std::filesystem::path& file);

private:
    MarkupSource(fz_context* context, pdf_document* document) : m_context(context), m_document(document) {}
    fz_context* m_context = nullptr;
    pdf_document* m_document = nullptr;
    std::filesystem::path m_file;
};

// The appearance content of a mark, drawn in a form whose box is [0 0 width height] of its bounds.
// Exposed for tests; the writer uses it.
std::string markAppearance(const Mark& mark);

}  // namespace quarrix::pdf
