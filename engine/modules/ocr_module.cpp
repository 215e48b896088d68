// Text recognition over Tesseract, and the Markdown of PDFs, whose scanned pages need it.
#include "engine/tool_modules.h"

#include "convert/documents/markdown/pdf_to_markdown.h"

namespace quarrix {

void registerOcrTools(ToolModuleRegistry& registry) {
    registry.addBranch(Tool::ExtractText, runOcrTool);
    registry.addBranch(Tool::OcrPDF, runOcrTool);
    registry.setPdfMarkdownReader(MarkdownOps::fromPDF);
}

}  // namespace quarrix
