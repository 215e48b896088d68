// The one document of the combining tools: all PDFs merged into one, or all pictures on the
// pages of one PDF.
#include "engine/tool_branches.h"

#include "convert/documents/pdf/pdf_ops.h"
#include "engine/text_layer.h"

namespace quarrix {

std::string writeCombinedOutput(const CombinedOutputJob& job) {
    const size_t count = job.files.size();
    if (job.tool == Tool::MergePDFs) {
        const std::vector<std::string> problems = PDFOps::merge(job.files, job.output, job.tick, job.control);
        if (problems.empty()) return std::to_string(count) + " PDFs merged";
        std::string message = "Skipped: ";
        for (size_t index = 0; index < problems.size(); ++index) message += (index ? "; " : "") + problems[index];
        return message;
    }
    const auto margins = job.options.pdfMargins ? PDFOps::Margins::Around : PDFOps::Margins::None;
    PDFOps::makePDF(job.files, job.output, job.options.pdfPageSize, margins, job.tick, job.control);
    std::string message = std::to_string(count) + (count == 1 ? " image" : " images") + " → 1 PDF";
    if (job.options.pdfOCR) message = withTextLayer(job.planner.finalPath(job.output), job.control, std::move(message));
    return message;
}

}  // namespace quarrix
