// The per-file PDF tools that work on the PDF alone: one PDF per page, a smaller copy, turned
// pages, a password-protected copy. Merging takes the processor's combined path instead
// (combined_output.cpp); the tools that read or write pictures are in pdf_picture_tools.cpp.
#include "engine/tool_branches.h"

#include "catalog/option_enums.h"
#include "catalog/tool_error.h"
#include "convert/documents/pdf/pdf_ops.h"
#include "engine/file_collector.h"
#include "convert/job/staging.h"
#include "engine/pdf_page_folder.h"
#include "engine/pdf_protection_note.h"
#include "engine/processor.h"
#include "platform/fs/file_system.h"

namespace quarrix {

namespace stdfs = std::filesystem;

namespace {

std::string pageCountText(size_t count) { return std::to_string(count) + (count == 1 ? " page" : " pages"); }

}  // namespace

ItemResult pagesIntoFolder(const FileJob& job, const std::string& suffix,
                           const std::function<std::vector<stdfs::path>(const stdfs::path&)>& engine) {
    const stdfs::path folder = job.planner.reserveFolder(job.outputFolder, job.baseName + suffix);
    size_t count = 0;
    Staging::write(folder, [&](const stdfs::path& staged) {
        stdfs::create_directories(staged);
        count = engine(staged).size();
        return true;
    });
    std::string message = pageCountText(count);
    if (PDFOps::isProtected(job.source)) message += std::string(" · ") + sourceProtectionDropped;
    return job.done({folder}, std::move(message));
}

namespace {

ItemResult compressPdf(const FileJob& job) {
    const stdfs::path output = job.planner.reserveFile(job.outputFolder, job.baseName + "-compressed", "pdf");
    PDFOps::compress(job.source, output, job.control, job.progress, Processor::threadsPerFile(job.tool));
    if (FileCollector::fileSize(job.planner.finalPath(output)) < job.bytesIn) return job.done({output});
    job.planner.discard(output);
    return job.skipped("Already as small as it gets");
}

}  // namespace

ItemResult runPdfTool(const FileJob& job) {
    const ToolOptions& options = job.options;
    switch (job.tool) {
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
