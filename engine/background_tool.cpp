// Background removal.
#include "engine/tool_branches.h"

namespace quarrix {

ItemResult runBackgroundTool(const FileJob&) { toolNotAvailable(); }

}  // namespace quarrix
