// Walking and drawing pages: opening, the page step, rendering, and splitting into one PDF per
// page. Pages into picture files are in page_pictures.cpp, the one part that needs the image
// engine.
#include "convert/documents/pdf/pdf_ops.h"
#include "convert/documents/pdf/private/outline_parts.h"

#include "catalog/tool_error.h"
#include "convert/job/output_planner.h"
#include "platform/text/text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace quarrix::PDFOps {

namespace {

std::string nameOf(const stdfs::path& file) { return file.filename().string(); }

// Rounds halves away from zero, at least 1.
int pixels(double points, int dpi) {
    return static_cast<int>(std::max(1.0, std::round(points * dpi / 72.0)));
}

}  // namespace

void checkPageFileCount(int count) {
    if (count > maxPageFiles) throw ToolError::tooLarge(std::to_string(count) + " pages");
}

pdf::Document openDocument(const stdfs::path& file) {
    std::optional<pdf::Document> document;
    bool isLocked = false;
    int pageCount = 0;
    try {
        document.emplace(pdf::Document::open(file));
        isLocked = document->needsPassword();
        // A page tree without a page, or one that loops, leaves nothing any tool could use.
        if (!isLocked) pageCount = document->pageCount();
    } catch (const pdf::PdfFailure&) {
        throw ToolError::unreadable(nameOf(file));
    }
    if (isLocked) throw ToolError::lockedPDF();
    if (pageCount == 0) throw ToolError::unreadable(nameOf(file));
    return std::move(*document);
}

bool isProtected(const stdfs::path& file) {
    try {
        const pdf::Document document = pdf::Document::open(file);
        return document.isEncrypted() && !document.needsPassword();
    } catch (const pdf::PdfFailure&) {
        return false;
    }
}

void nextPage(int index, int count, const JobControl* control, const ProgressCallback& progress) {
    waitWhilePaused(control);
    if (isStopped(control)) throw ToolError::stopped();
    if (progress) progress(static_cast<double>(index) / std::max(count, 1));
}

std::optional<pdf::Bitmap> render(const pdf::Document& document, int pageIndex, int dpi, pdf::PageBox box) {
    pdf::Size size;
    try {
        size = document.pageSize(pageIndex, box);
    } catch (const pdf::PdfFailure&) {
        return std::nullopt;
    }
    // Compare before rounding so a huge --dpi cannot overflow the integer sizes.
    const double width = std::max(1.0, std::round(size.width * dpi / 72.0));
    const double height = std::max(1.0, std::round(size.height * dpi / 72.0));
    if (!(width * height <= static_cast<double>(maxRenderPixels))) {
        const auto capped = [](double value) { return std::to_string(static_cast<long long>(std::min(value, 1e9))); };
        throw ToolError::tooLarge(capped(width) + " × " + capped(height) + " pixels");
    }
    try {
        return document.render(pageIndex, pixels(size.width, dpi), pixels(size.height, dpi), box);
    } catch (const pdf::PdfFailure& failure) {
        if (failure.kind() == pdf::PdfFailure::Kind::TooLarge)
            throw ToolError::tooLarge(std::to_string(static_cast<long long>(width)) + " × " +
                                      std::to_string(static_cast<long long>(height)) + " pixels");
        return std::nullopt;
    }
}

std::string pageFileName(const std::string& base, int pageNumber, int pageCount, const std::string& extension) {
    const size_t width = std::max<size_t>(2, std::to_string(std::max(pageCount, 0)).size());
    std::string number = std::to_string(pageNumber);
    if (number.size() < width) number.insert(0, width - number.size(), '0');
    return text::cutToBytes(base, OutputPlanner::maximumNameBytes) + " page " + number + "." + extension;
}

std::vector<stdfs::path> split(const stdfs::path& pdfFile, const stdfs::path& folder, const JobControl* control,
                               const ProgressCallback& progress) {
    const pdf::Document document = openDocument(pdfFile);
    const std::string base = pdfFile.stem().string();
    std::vector<stdfs::path> written;
    const int count = document.pageCount();
    checkPageFileCount(count);
    // The page files lie side by side: a link to another page leads to that page's file.
    std::vector<std::string> pageFiles;
    for (int index = 0; index < count; ++index) pageFiles.push_back(pageFileName(base, index + 1, count, "pdf"));
    std::vector<pdf::OutlineEntry> outline;
    try {
        outline = document.outline();
    } catch (const pdf::PdfFailure&) {
        // A damaged outline does not keep the pages from being split.
    }
    WriteOptions options;
    options.packsObjects = document.hasObjectStreams();
    for (int index = 0; index < count; ++index) {
        nextPage(index, count, control, progress);
        std::optional<pdf::Document> single;
        try {
            single.emplace(pdf::Document::create());
            single->appendPage(document, index, pageFiles);
            single->setOutline(detail::outlineOfPart(outline, index, index));
        } catch (const pdf::PdfFailure&) {
            throw ToolError::unreadable(nameOf(pdfFile));
        }
        const stdfs::path file = folder / pageFiles[static_cast<std::size_t>(index)];
        if (!write(*single, file, options, control, {}, 0, nameOf(pdfFile))) throw ToolError::stopped();
        written.push_back(file);
    }
    return written;
}

}  // namespace quarrix::PDFOps
