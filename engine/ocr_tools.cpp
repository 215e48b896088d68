// Text recognition: text out of images and PDFs, and searchable PDFs.
#include "engine/tool_branches.h"

namespace quarrix {

ItemResult runOcrTool(const FileJob&) { toolNotAvailable(); }

}  // namespace quarrix
