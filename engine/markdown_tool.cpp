// Documents to Markdown, and Markdown back to plain text.
#include "engine/tool_branches.h"

namespace quarrix {

ItemResult runMarkdownTool(const FileJob&) { toolNotAvailable(); }

}  // namespace quarrix
