// Text recognition: the text of pictures and PDFs as a text file, and searchable copies of PDFs.
#include "engine/tool_branches.h"

#include "catalog/file_kind.h"
#include "convert/documents/pdf/make_searchable.h"
#include "convert/documents/text/text_ops.h"
#include "convert/job/staging.h"

namespace quarrix {

ItemResult runOcrTool(const FileJob& job) {
    if (job.tool == Tool::OcrPDF) {
        const auto output = job.planner.reserveFile(job.outputFolder, job.baseName + "-searchable", "pdf");
        PDFOps::makeSearchable(job.source, output, job.control, job.progress);
        return job.done({output});
    }
    const std::string text = fileKind(job.source) == InputKind::Pdf
                                 ? TextOps::textFromPDF(job.source, job.control, job.progress)
                                 : TextOps::textFromImage(job.source);
    // Decided before any name is reserved, so a picture without text leaves nothing behind.
    if (TextOps::trimmedText(text).empty()) return job.skipped("No text found");
    const auto output = job.planner.reserveFile(job.outputFolder, job.baseName, "txt");
    Staging::writeBytes(output, text);
    return job.done({output}, std::to_string(TextOps::wordCount(text)) + " words");
}

}  // namespace quarrix
