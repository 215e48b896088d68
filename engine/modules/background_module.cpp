// Background removal, over OpenCV's segmentation network and libvips.
#include "engine/tool_modules.h"

namespace quarrix {

void registerBackgroundTool(ToolModuleRegistry& registry) {
    registry.addBranch(Tool::RemoveBackground, runBackgroundTool);
}

}  // namespace quarrix
