// The one document of images-to-pdf when every picture goes into one PDF.
#include "engine/tool_branches.h"

#include "convert/documents/pdf/pdf_ops.h"
#include "engine/processor.h"
#include "engine/text_layer.h"

namespace quarrix {

CombinedOutput writePicturesPdf(const CombinedOutputJob& job) {
    const auto margins = job.options.pdfMargins ? PDFOps::Margins::Around : PDFOps::Margins::None;
    // One document, but its pictures are checked and decoded on as many threads as a job of
    // separate files would use.
    const std::vector<std::string> problems = PDFOps::makePDF(job.files, job.output, job.options.pdfPageSize, margins,
                                                              job.tick, job.control, Processor::width(job.tool));
    // The count is of the pictures in the document: a picture left out is named, never counted.
    const size_t count = job.files.size() - problems.size();
    CombinedOutput result;
    result.message = std::to_string(count) + (count == 1 ? " image" : " images") + " → 1 PDF";
    if (!problems.empty()) {
        result.message += " · Skipped: ";
        for (size_t index = 0; index < problems.size(); ++index)
            result.message += (index ? "; " : "") + problems[index];
        result.hasSkippedInputs = true;
    }
    if (job.options.pdfOCR)
        result.message = withTextLayer(job.planner.finalPath(job.output), job.control, std::move(result.message));
    return result;
}

}  // namespace quarrix
