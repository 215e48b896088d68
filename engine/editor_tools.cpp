// Lottie optimisation and packaging, tracing to SVG, SVG export.
#include "engine/tool_branches.h"

namespace quarrix {

ItemResult runEditorTool(const FileJob& job) {
    if (job.tool == Tool::OptimizeLottie || job.tool == Tool::DotLottie) return runLottieTool(job);
    toolNotAvailable();
}

}  // namespace quarrix
