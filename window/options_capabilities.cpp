// The answers of the engines about this computer, kept apart from the panel's model so that the
// model and its tests need no encoder.
#include "window/options_panel_model.h"

#include "convert/documents/image/image_ops.h"
#include "convert/media/lame.h"
#include "convert/media/video/video_ops.h"

namespace quarrix {

OptionsCapabilities OptionsCapabilities::probe(Tool tool) {
    OptionsCapabilities found;
    if (tool == Tool::Convert || tool == Tool::Compress) found.writableFormats = ImageOps::writableFormats();
    if (category(tool) == ToolCategory::Media) {
        found.hevcAvailable = VideoOps::hevcAvailable();
        found.mp3EncoderAvailable = Lame::shared() != nullptr;
    }
    return found;
}

}  // namespace quarrix
