// The one document of the combining tools: all PDFs merged into one, or all pictures on the
// pages of one PDF.
#include "engine/tool_branches.h"

namespace quarrix {

std::string writeCombinedOutput(const CombinedOutputJob&) { toolNotAvailable(); }

}  // namespace quarrix
