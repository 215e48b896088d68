// Video compression, MP4 conversion, GIFs and audio to video.
#include "engine/tool_branches.h"

namespace quarrix {

ItemResult runVideoTool(const FileJob&) { toolNotAvailable(); }

}  // namespace quarrix
