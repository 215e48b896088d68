// Lottie optimisation and packaging, tracing to SVG, SVG export: each pair has its own file.
#include "engine/tool_branches.h"

namespace quarrix {

ItemResult runEditorTool(const FileJob& job) {
    switch (job.tool) {
    case Tool::OptimizeLottie:
    case Tool::DotLottie:
        return runLottieTool(job);
    case Tool::Vectorize:
    case Tool::ExportSVG:
        return runVectorTool(job);
    default: toolNotAvailable();
    }
}

}  // namespace quarrix
