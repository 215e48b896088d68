// The answers of the engines about this computer, kept apart from the panel's model so that the
// model and its tests need no encoder.
#include "window/options_panel_model.h"

#include "convert/documents/image/image_ops.h"
#include "convert/media/lame.h"
#include "convert/media/video/video_ops.h"

namespace quarrix {

const OptionsCapabilities& OptionsCapabilities::system() {
    static const OptionsCapabilities capabilities = [] {
        OptionsCapabilities found;
        found.writableFormats = ImageOps::writableFormats();
        found.hevcAvailable = VideoOps::hevcAvailable();
        found.mp3EncoderAvailable = Lame::shared() != nullptr;
        return found;
    }();
    return capabilities;
}

}  // namespace quarrix
