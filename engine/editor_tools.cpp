// Lottie optimisation and packaging, tracing to SVG, SVG export.
#include "engine/tool_branches.h"

namespace quarrix {

ItemResult runEditorTool(const FileJob&) { toolNotAvailable(); }

}  // namespace quarrix
