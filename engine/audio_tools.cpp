// Audio conversion and the sound of videos as MP3.
#include "engine/tool_branches.h"

namespace quarrix {

ItemResult runAudioTool(const FileJob&) { toolNotAvailable(); }

}  // namespace quarrix
