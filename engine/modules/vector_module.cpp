// Tracing pictures into SVG (OpenCV's outlines) and exporting SVG drawings (librsvg).
#include "engine/tool_modules.h"

namespace quarrix {

void registerVectorTools(ToolModuleRegistry& registry) {
    registry.addBranch(Tool::Vectorize, runVectorTool);
    registry.addBranch(Tool::ExportSVG, runVectorTool);
}

}  // namespace quarrix
