// Sound, video and GIF tools, over FFmpeg.
#include "engine/tool_modules.h"

namespace quarrix {

void registerMediaTools(ToolModuleRegistry& registry) {
    registry.addBranch(Tool::ConvertAudio, runAudioTool);
    registry.addBranch(Tool::VideoToMP3, runAudioTool);
    registry.addBranch(Tool::CompressVideo, runVideoTool);
    registry.addBranch(Tool::VideoToMP4, runVideoTool);
    registry.addBranch(Tool::VideoToGIF, runGifTool);
    registry.addBranch(Tool::GifToVideo, runGifTool);
    registry.addBranch(Tool::AudioToVideo, runAudioVideoTool);
}

}  // namespace quarrix
