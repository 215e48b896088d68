// Convert Audio. A light module: plain WAV and FLAC files to MP3 and FLAC go over libsndfile,
// libFLAC and LAME; every other file is converted by the media module's full engine, which is
// loaded only then (see engine/sound_tool.cpp).
#include "engine/tool_modules.h"

namespace quarrix {

void registerSoundTools(ToolModuleRegistry& registry) {
    registry.addBranch(Tool::ConvertAudio, runSoundTool);
}

}  // namespace quarrix
