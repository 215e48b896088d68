/*
 * Builds a PDF's text page by page, taking the page's own text layer when it is long enough and
 * otherwise rendering the page and passing its pixels to recognize. Texts and page numbers collect
 * in two parallel vectors that are joined only after the last page, so an exception on one page
 * discards the whole result.
 */
#include <optional>

#include "catalog/tool_error.h"
#include "convert/documents/pdf/pdf_ops.h"
#include "convert/documents/text/private/white_space.h"
#include "convert/documents/text/text_ops.h"
#include "platform/text/text.h"

namespace quarrix::TextOps {

namespace {

// A page's own text is trusted when it holds at least this many characters; shorter layers
// (a page number, a stamp) are usually the margins of a scanned page.
constexpr std::size_t enoughLayerCharacters = 20;

// Three bytes a pixel with no row padding: a bitmap 100 wide gives a stride of 300.
ocr::PixelView pixelsOf(const pdf::Bitmap& bitmap) {
    return {bitmap.samples().data(), bitmap.width(), bitmap.height(), 3, static_cast<std::size_t>(bitmap.width()) * 3};
}

}  // namespace

std::string textFromPDF(const std::filesystem::path& file, const JobControl* control,
                        const ProgressCallback& progress) {
    const pdf::Document document = PDFOps::openDocument(file);
    const int count = document.pageCount();
    std::vector<std::string> pageTexts;
    std::vector<int> pageNumbers;
    for (int index = 0; index < count; ++index) {
        PDFOps::nextPage(index, count, control, progress);
        std::string layer;
        pdf::Size size;
        try {
            layer = document.pageText(index);
            size = document.pageSize(index, pdf::PageBox::Media);
        } catch (const pdf::PdfFailure&) {
            throw ToolError::unreadable(file.filename().string());
        }
        // A view into layer, so layer must stay unchanged until the page's text is stored.
        const std::string_view shortLayer = detail::trimmed(layer);
        std::string pageText;
        if (text::graphemeCount(shortLayer, enoughLayerCharacters) >= enoughLayerCharacters) {
            pageText = shortLayer;
        } else {
            // The same dpi goes to render and recognize, so the recogniser is told the resolution
            // the page was drawn at.
            const int dpi = ocr::recognitionDpi(size.width, size.height, 200);
            std::optional<pdf::Bitmap> bitmap = PDFOps::render(document, index, dpi);
            if (!bitmap) throw ToolError::unreadable(file.filename().string());
            pageText = recognize(pixelsOf(*bitmap), dpi);
            // Free the page's pixels before the next page is drawn.
            bitmap.reset();
            if (pageText.empty()) pageText = shortLayer;
        }
        pageTexts.push_back(std::move(pageText));
        pageNumbers.push_back(index + 1);
    }

    if (pageTexts.size() == 1) return pageTexts.front();
    std::string text;
    for (std::size_t i = 0; i < pageTexts.size(); ++i) {
        if (i > 0) text += "\n\n";
        // Two pages "a" and "b" give "--- Page 1 ---\na\n\n--- Page 2 ---\nb".
        text += "--- Page " + std::to_string(pageNumbers[i]) + " ---\n" + pageTexts[i];
    }
    return text;
}

}  // namespace quarrix::TextOps
