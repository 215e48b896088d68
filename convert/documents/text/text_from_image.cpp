#include "convert/documents/text/text_ops.h"

#include "convert/documents/image/image_ops.h"

#include <cstdint>
#include <vector>

namespace quarrix::TextOps {

std::string textFromImage(const std::filesystem::path& file) {
    // The image engine decodes every picture format the tools take, upright and within the
    // pixel limit, so a phone photo taken sideways is read the way it is shown.
    const ImageOps::LoadedImage loaded = ImageOps::load(file);
    const std::vector<std::uint8_t> rgba = loaded.image.rgba();
    const int width = loaded.image.width();
    return recognize({rgba.data(), width, loaded.image.height(), 4, static_cast<std::size_t>(width) * 4});
}

}  // namespace quarrix::TextOps
