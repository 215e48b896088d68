// Inside the Markdown module, the Markdown of a PDF is read by the recognition module, loaded
// when the first PDF arrives: the module's other inputs need neither MuPDF nor Tesseract. This
// definition takes the place of the Markdown library's own, which the recognition module holds.
#include "convert/documents/markdown/pdf_to_markdown.h"
#include "engine/tool_modules.h"

namespace quarrix::MarkdownOps {

std::string fromPDF(const std::filesystem::path& file, const JobControl* control, const ProgressCallback& progress) {
    return pdfMarkdownReader()(file, control, progress);
}

}  // namespace quarrix::MarkdownOps
