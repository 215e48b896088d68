// The per-file PDF tools that go through pictures: a PDF's pages drawn into picture files, and
// one PDF per picture. Apart from the other PDF tools (pdf_tools.cpp) because only these need the
// image engine.
#include "engine/tool_branches.h"

#include "convert/documents/pdf/pdf_ops.h"
#include "engine/pdf_page_folder.h"
#include "engine/processor.h"
#include "engine/text_layer.h"

namespace quarrix {

namespace stdfs = std::filesystem;

ItemResult runPdfPictureTool(const FileJob& job) {
    const ToolOptions& options = job.options;
    switch (job.tool) {
    case Tool::ImagesToPDF: {
        const stdfs::path output = job.planner.reserveFile(job.outputFolder, job.baseName, "pdf");
        const auto margins = options.pdfMargins ? PDFOps::Margins::Around : PDFOps::Margins::None;
        PDFOps::makePDF({job.source}, output, options.pdfPageSize, margins, {}, job.control);
        // A failed text layer keeps the PDF and only changes the message.
        return job.done({output}, options.pdfOCR ? textLayerProblem(job.planner.finalPath(output)) : std::nullopt);
    }
    case Tool::PdfToImages:
        return pagesIntoFolder(job, " pages", [&](const stdfs::path& folder) {
            return PDFOps::renderPages(job.source, folder, options.renderFormat, static_cast<int>(options.renderDPI),
                                       job.control, job.progress, Processor::threadsPerFile(job.tool));
        });
    default:
        break;
    }
    toolNotAvailable();
}

}  // namespace quarrix
