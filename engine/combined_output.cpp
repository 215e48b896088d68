// The one document of merging: all PDFs merged into one. Pictures into one PDF is written by
// pictures_pdf_output.cpp, in the module that holds the image engine.
#include "engine/tool_branches.h"

#include "convert/documents/pdf/pdf_ops.h"

namespace quarrix {

std::string writeMergedPdf(const CombinedOutputJob& job) {
    const std::vector<std::string> problems = PDFOps::merge(job.files, job.output, job.tick, job.control);
    if (problems.empty()) return std::to_string(job.files.size()) + " PDFs merged";
    std::string message = "Skipped: ";
    for (size_t index = 0; index < problems.size(); ++index) message += (index ? "; " : "") + problems[index];
    return message;
}

}  // namespace quarrix
