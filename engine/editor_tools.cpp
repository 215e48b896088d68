// Lottie optimisation and packaging, tracing to SVG, SVG export.
#include "engine/tool_branches.h"

namespace quarrix {

ItemResult runEditorTool(const FileJob& job) {
    switch (job.tool) {
    case Tool::Vectorize:
    case Tool::ExportSVG:
        return runVectorTool(job);
    default: toolNotAvailable();
    }
}

}  // namespace quarrix
