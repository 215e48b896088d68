// Merging PDFs into one, the page layout of pictures into one PDF, and the save that both
// combining operations end with. Drawing the pictures themselves is in pictures_pdf.cpp, the one
// part that needs the image engine.
#include "convert/documents/pdf/pdf_ops.h"

#include "catalog/tool_error.h"
#include "convert/documents/pdf/private/combined_write.h"
#include "convert/documents/pdf/private/outline_parts.h"
#include "convert/job/staging.h"

#include <algorithm>

namespace quarrix::PDFOps {

namespace {

std::string nameOf(const stdfs::path& file) { return file.filename().string(); }

}  // namespace

namespace detail {

// Answers 0 when the size cannot be read: the figure is only an estimate for the save, not worth
// failing a merge over.
std::int64_t sizeOf(const stdfs::path& file) {
    std::error_code error;
    const auto size = stdfs::file_size(file, error);
    return error ? 0 : static_cast<std::int64_t>(size);
}

void writeCombined(pdf::Document& document, const stdfs::path& destination, const JobControl* control,
                   std::int64_t expectedBytes, bool packsObjects) {
    WriteOptions options;
    options.packsObjects = packsObjects;
    const bool isWritten = Staging::write(destination, [&](const stdfs::path& staged) {
        // No source name is passed, as the document was assembled here; an object that cannot be
        // read is therefore reported as a failed write.
        return write(document, staged, options, control, {}, expectedBytes);
    });
    if (!isWritten) throw ToolError::stopped();
}

}  // namespace detail

// An input's own errors end as ToolError inside the loop and become a line in `problems`, so one
// bad file does not stop the others. Errors from setting the outline or from the final write do
// end the merge.
std::vector<std::string> merge(const std::vector<stdfs::path>& pdfFiles, const stdfs::path& destination,
                               const GoOn& onFileDone, const JobControl* control) {
    pdf::Document combined = pdf::Document::create();
    std::vector<std::string> problems;
    std::int64_t expectedBytes = 0;
    bool packsObjects = false;
    // Each input's outline under an entry named for it; none at all when no input had one.
    std::vector<pdf::OutlineEntry> outline;
    bool hasOutline = false;
    for (const stdfs::path& file : pdfFiles) {
        try {
            const pdf::Document document = openDocument(file);
            // Read before appending: this is the index the input's first page will get. After a
            // 3-page file it is 3, and a bookmark to page 0 of the next input moves to 3.
            const int firstPage = combined.pageCount();
            try {
                combined.appendAllPages(document);
            } catch (const pdf::PdfFailure&) {
                throw ToolError::unreadable(nameOf(file));
            }
            std::vector<pdf::OutlineEntry> own;
            try {
                own = document.outline();
            } catch (const pdf::PdfFailure&) {
                // A damaged outline does not keep the pages out.
            }
            hasOutline = hasOutline || !own.empty();
            // Added even when the input has no outline, so that once any input has one, every
            // merged file gets its entry.
            outline.push_back(detail::entryForInput(file.stem().string(), firstPage, std::move(own)));
            packsObjects = packsObjects || document.hasObjectStreams();
            expectedBytes += detail::sizeOf(file);
        } catch (const ToolError& error) {
            problems.push_back(nameOf(file) + ": " + error.what());
        }
        // Stands outside the try block, since the handler above would otherwise record the stop as
        // a problem with this file. It is asked after skipped files too.
        if (onFileDone && !onFileDone()) throw ToolError::stopped();
    }
    if (combined.pageCount() == 0) {
        // Without pages and without problems there was no input at all.
        if (problems.empty()) throw ToolError::emptyInput();
        std::string sentence = "None of the PDFs could be read. ";
        for (size_t index = 0; index < problems.size(); ++index)
            sentence += (index ? "; " : "") + problems[index];
        throw ToolError::unsupported(sentence);
    }
    if (hasOutline) {
        try {
            combined.setOutline(outline);
        } catch (const pdf::PdfFailure&) {
            throw ToolError::writeFailed(nameOf(destination));
        }
    }
    detail::writeCombined(combined, destination, control, expectedBytes, packsObjects);
    return problems;
}

ImagePageLayout imagePageLayout(int pixelWidth, int pixelHeight, PDFPageSize pageSize, Margins margins) {
    // Sizes below 1 count as 1, which keeps the divisions below from dividing by zero.
    const double width = std::max(pixelWidth, 1);
    const double height = std::max(pixelHeight, 1);
    pdf::Size page;
    if (const auto portrait = portraitSize(pageSize)) {
        page = {portrait->width, portrait->height};
        // A fixed page is turned for a wide picture; a square one stays upright.
        if (width > height) std::swap(page.width, page.height);
    } else {
        // Without a fixed size the page takes the picture's shape, its longer side 842 points:
        // 1000 × 500 pixels give 842 × 421.
        const double scale = 842.0 / std::max(width, height);
        page = {width * scale, height * scale};
    }
    // The same inset applies to all four edges, taken from the shorter side: 421 × 0.06 = 25.26
    // points in that example.
    const double inset = margins == Margins::Around ? std::min(page.width, page.height) * 0.06 : 0.0;
    const double contentWidth = page.width - 2 * inset;
    const double contentHeight = page.height - 2 * inset;
    // Smaller pictures are enlarged to fill the content box too.
    const double scale = std::min(contentHeight / height, contentWidth / width);
    const double drawnWidth = width * scale;
    const double drawnHeight = height * scale;
    // The equal inset changes the content box's proportions, so the picture is centred in what is
    // left. In the example the box is 791.48 × 370.48 and the height limits the scale to 0.74096.
    // The picture is drawn 740.96 × 370.48 at (50.52, 25.26).
    return {page, {inset + (contentWidth - drawnWidth) / 2, inset + (contentHeight - drawnHeight) / 2, drawnWidth,
                   drawnHeight}};
}

}  // namespace quarrix::PDFOps
