// The image tools: convert, resize, compress, rotate, black and white, metadata removal.
#include "engine/tool_branches.h"

namespace quarrix {

ItemResult runImageTool(const FileJob&) { toolNotAvailable(); }

}  // namespace quarrix
