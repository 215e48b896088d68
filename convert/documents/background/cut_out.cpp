/*
 * Copies a picture, or the box cropped from it, row by row and scales each alpha by the mask value
 * at the same place. Picture and mask share one index, which is why their sizes must match.
 */
#include "convert/documents/background/cut_out.h"

#include <cassert>

namespace quarrix::ImageOps {

RgbaPixels cutOut(const RgbaPixels& picture, const vision::ForegroundMask& mask, std::optional<PixelBox> crop) {
    assert(mask.width == picture.width && mask.height == picture.height);
    const PixelBox box = crop.value_or(PixelBox{0, 0, picture.width, picture.height});
    assert(box.x >= 0 && box.y >= 0 && box.x + box.width <= picture.width && box.y + box.height <= picture.height);

    RgbaPixels result{box.width, box.height, {}};
    result.pixels.resize(static_cast<std::size_t>(box.width) * box.height * 4);
    for (int y = 0; y < box.height; ++y) {
        // Counted in pixels, not bytes: the mask holds one byte a pixel and takes it as it is, the
        // picture holds four and multiplies it by 4.
        const std::size_t sourceRow = static_cast<std::size_t>(box.y + y) * picture.width + box.x;
        const std::uint8_t* from = &picture.pixels[sourceRow * 4];
        const std::uint8_t* weights = &mask.values[sourceRow];
        std::uint8_t* to = &result.pixels[static_cast<std::size_t>(y) * box.width * 4];
        for (int x = 0; x < box.width; ++x, from += 4, to += 4) {
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
            // Adding 127 rounds the division to the nearest value: alpha 255 with weight 128 gives
            // (32640 + 127) / 255 = 128, and weight 255 keeps any alpha exactly.
            to[3] = static_cast<std::uint8_t>((from[3] * weights[x] + 127) / 255);
        }
    }
    return result;
}

}  // namespace quarrix::ImageOps
