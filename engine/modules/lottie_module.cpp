// Lottie animations: optimising, and packing or unpacking .lottie archives.
#include "engine/tool_modules.h"

namespace quarrix {

void registerLottieTools(ToolModuleRegistry& registry) {
    registry.addBranch(Tool::OptimizeLottie, runLottieTool);
    registry.addBranch(Tool::DotLottie, runLottieTool);
}

}  // namespace quarrix
