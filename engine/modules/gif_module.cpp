// Video to GIF and GIF to video: FFmpeg, the quantizer and the GIF writer, without the image
// engine and the cover-picture codecs the other media tools bring, which would only lengthen the
// start of every GIF job.
#include "engine/tool_modules.h"

namespace quarrix {

void registerGifTools(ToolModuleRegistry& registry) {
    registry.addBranch(Tool::VideoToGIF, runGifTool);
    registry.addBranch(Tool::GifToVideo, runGifTool);
}

}  // namespace quarrix
