// The per-file PDF tools. The skips below need no PDF engine; the tools that do fail clearly
// until it is part of the build.
#include "engine/tool_branches.h"

#include "catalog/tool_error.h"

namespace quarrix {

ItemResult runPdfTool(const FileJob& job) {
    switch (job.tool) {
    case Tool::MergePDFs:
        // Merging always takes the processor's combined path; one file alone has nothing to merge.
        throw ToolError::emptyInput();
    case Tool::ProtectPDF:
        if (!job.options.pdfPassword || job.options.pdfPassword->empty()) return job.skipped("No password was given");
        break;
    case Tool::EditPDF:
        return job.skipped("Edit PDF opens in its own window");
    default:
        break;
    }
    toolNotAvailable();
}

}  // namespace quarrix
