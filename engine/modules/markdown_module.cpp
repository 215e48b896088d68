// Documents to Markdown and Markdown to plain text. A light module: the Markdown of a PDF
// comes from the recognition module (see markdown_pdf_reader.cpp).
#include "engine/tool_modules.h"

namespace quarrix {

void registerMarkdownTool(ToolModuleRegistry& registry) {
    registry.addBranch(Tool::Markdown, runMarkdownTool);
}

}  // namespace quarrix
