// Text recognition over Tesseract, and what other modules borrow of it: the Markdown of PDFs,
// whose scanned pages need recognition, and the searchable text layer of images-to-pdf --ocr.
#include "engine/tool_modules.h"

#include "convert/documents/markdown/pdf_to_markdown.h"
#include "engine/text_layer.h"

namespace quarrix {

void registerOcrTools(ToolModuleRegistry& registry) {
    registry.addBranch(Tool::ExtractText, runOcrTool);
    registry.addBranch(Tool::OcrPDF, runOcrTool);
    registry.setPdfMarkdownReader(MarkdownOps::fromPDF);
    registry.setTextLayerWriter(addTextLayer);
}

}  // namespace quarrix
