// The one document of images-to-pdf when every picture goes into one PDF.
#include "engine/tool_branches.h"

#include "convert/documents/pdf/pdf_ops.h"
#include "engine/processor.h"
#include "engine/text_layer.h"

namespace quarrix {

CombinedOutput writePicturesPdf(const CombinedOutputJob& job) {
    const size_t count = job.files.size();
    const auto margins = job.options.pdfMargins ? PDFOps::Margins::Around : PDFOps::Margins::None;
    // One document, but its pictures are checked and decoded on as many threads as a job of
    // separate files would use.
    PDFOps::makePDF(job.files, job.output, job.options.pdfPageSize, margins, job.tick, job.control,
                    Processor::width(job.tool));
    std::string message = std::to_string(count) + (count == 1 ? " image" : " images") + " → 1 PDF";
    if (job.options.pdfOCR) message = withTextLayer(job.planner.finalPath(job.output), job.control, std::move(message));
    return {std::move(message)};
}

}  // namespace quarrix
