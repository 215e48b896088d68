// The placed text of PDF pages, line by line, with each character's font size and style: what a
// converter needs to rebuild headings and paragraphs from a page that has only positioned lines.
//
// A PageTextReader opens the file itself and belongs to the thread that made it, like a
// Document. Every failure is a PdfFailure.
#pragma once

#include "platform/pdf/pdf_document.h"

#include <filesystem>
#include <string>
#include <vector>

struct fz_document;

namespace quarrix::pdf {

struct TextSpan {
    std::string text;  // UTF-8
    double size = 0;   // points
    bool isBold = false;
    bool isItalic = false;
    bool isMonospace = false;
    // The address of the web link (a link annotation to a URI) the span's characters stand
    // under; empty for none. Links to places in the document are not followed.
    std::string link{};
};

struct TextLine {
    std::vector<TextSpan> spans;  // neighbouring characters of one font and size
    // In points on the page as shown, origin at the top left, y growing downwards.
    Rect bounds;
};

class PageTextReader {
public:
    // Throws PdfFailure Damaged when the file is no document MuPDF can read, and Unsupported
    // when it needs a password.
    explicit PageTextReader(const std::filesystem::path& file);
    ~PageTextReader();
    PageTextReader(const PageTextReader&) = delete;
    PageTextReader& operator=(const PageTextReader&) = delete;

    int pageCount() const;
    // The page's lines in MuPDF's reading order, block by block; lines without characters are
    // left out. Spans end where a web link's area does.
    std::vector<TextLine> lines(int index) const;

private:
    fz_context* m_context = nullptr;
    fz_document* m_document = nullptr;
};

}  // namespace quarrix::pdf
