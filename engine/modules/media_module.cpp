// Video tools and the sound of videos, over FFmpeg; also the full sound conversion, lent to the
// sound module for the files its plain path leaves. The GIF tools have a module of their own.
#include "engine/tool_modules.h"

namespace quarrix {

void registerMediaTools(ToolModuleRegistry& registry) {
    registry.addBranch(Tool::VideoToMP3, runAudioTool);
    registry.addBranch(Tool::CompressVideo, runVideoTool);
    registry.addBranch(Tool::VideoToMP4, runVideoTool);
    registry.addBranch(Tool::AudioToVideo, runAudioVideoTool);
    registry.setAudioConverter(runAudioTool);
}

}  // namespace quarrix
