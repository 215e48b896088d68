// The picture tools, over libvips and Exiv2.
#include "engine/tool_modules.h"

namespace quarrix {

void registerImageTools(ToolModuleRegistry& registry) {
    for (Tool tool : {Tool::Convert, Tool::Resize, Tool::Compress, Tool::Rotate, Tool::Grayscale, Tool::StripMetadata})
        registry.addBranch(tool, runImageTool);
}

}  // namespace quarrix
