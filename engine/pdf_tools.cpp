// The per-file PDF tools: pages to pictures, one PDF per page, a smaller copy, turned pages, a
// password-protected copy, and one PDF per picture. Merging (and pictures into one PDF) take the
// processor's combined path instead (combined_output.cpp).
#include "engine/tool_branches.h"

#include "catalog/option_enums.h"
#include "catalog/tool_error.h"
#include "convert/documents/pdf/pdf_ops.h"
#include "engine/file_collector.h"
#include "engine/processor.h"
#include "convert/job/staging.h"
#include "engine/text_layer.h"
#include "platform/fs/file_system.h"

namespace quarrix {

namespace {

namespace stdfs = std::filesystem;

std::string pageCountText(size_t count) { return std::to_string(count) + (count == 1 ? " page" : " pages"); }

PDFOps::Margins marginsOf(const ToolOptions& options) {
    return options.pdfMargins ? PDFOps::Margins::Around : PDFOps::Margins::None;
}

// The page files are written into a staged folder that moves into place whole, so a failed or
// stopped file leaves no half-filled folder under the reserved name.
ItemResult pagesIntoFolder(const FileJob& job, const std::string& suffix,
                           const std::function<std::vector<stdfs::path>(const stdfs::path&)>& engine) {
    const stdfs::path folder = job.planner.reserveFolder(job.outputFolder, job.baseName + suffix);
    size_t count = 0;
    Staging::write(folder, [&](const stdfs::path& staged) {
        stdfs::create_directories(staged);
        count = engine(staged).size();
        return true;
    });
    return job.done({folder}, pageCountText(count));
}

ItemResult compressPdf(const FileJob& job) {
    const stdfs::path output = job.planner.reserveFile(job.outputFolder, job.baseName + "-compressed", "pdf");
    PDFOps::compress(job.source, output, job.control, job.progress);
    if (FileCollector::fileSize(job.planner.finalPath(output)) < job.bytesIn) return job.done({output});
    job.planner.discard(output);
    return job.skipped("Already as small as it gets");
}

}  // namespace

ItemResult runPdfTool(const FileJob& job) {
    const ToolOptions& options = job.options;
    switch (job.tool) {
    case Tool::ImagesToPDF: {
        const stdfs::path output = job.planner.reserveFile(job.outputFolder, job.baseName, "pdf");
        PDFOps::makePDF({job.source}, output, options.pdfPageSize, marginsOf(options), {}, job.control);
        // A failed text layer keeps the PDF and only changes the message.
        return job.done({output}, options.pdfOCR ? textLayerProblem(job.planner.finalPath(output)) : std::nullopt);
    }
    case Tool::PdfToImages:
        return pagesIntoFolder(job, " pages", [&](const stdfs::path& folder) {
            return PDFOps::renderPages(job.source, folder, options.renderFormat, static_cast<int>(options.renderDPI),
                                       job.control, job.progress, Processor::threadsPerFile(job.tool));
        });
    case Tool::MergePDFs:
        // Merging always takes the processor's combined path; one file alone has nothing to merge.
        throw ToolError::emptyInput();
    case Tool::SplitPDF:
        return pagesIntoFolder(job, " split", [&](const stdfs::path& folder) {
            return PDFOps::split(job.source, folder, job.control, job.progress);
        });
    case Tool::CompressPDF:
        return compressPdf(job);
    case Tool::RotatePDF: {
        // The two mirror actions have no page rotation; they turn the pages a quarter right.
        const int degrees = pdfDegrees(options.pdfRotate).value_or(90);
        const stdfs::path output = job.planner.reserveFile(job.outputFolder, job.baseName + "-rotated", "pdf");
        PDFOps::rotate(job.source, output, degrees);
        return job.done({output});
    }
    case Tool::ProtectPDF: {
        // A missing password was turned into a skip before this branch (skipForOptions).
        const stdfs::path output = job.planner.reserveFile(job.outputFolder, job.baseName + "-protected", "pdf");
        PDFOps::protect(job.source, output, options.pdfPassword.value_or(""));
        return job.done({output});
    }
    case Tool::EditPDF:
        return job.skipped("Edit PDF opens in its own window");
    default:
        break;
    }
    toolNotAvailable();
}

}  // namespace quarrix
