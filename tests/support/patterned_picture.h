// A picture held in memory with a busy but regular pattern: large as PNG, much smaller as JPEG,
// so re-encoding has something to gain. Optionally its left half is see-through.
#pragma once

#include "platform/image/bitmap.h"
#include "platform/image/image_encoder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quarrix::testing {

inline std::string patternedPicture(int width, int height, bool isTransparent, image::Codec codec) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            auto* pixel = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
            pixel[0] = static_cast<std::uint8_t>((x * 7 + y * 13) ^ (x * y));
            pixel[1] = static_cast<std::uint8_t>(x * 3);
            pixel[2] = static_cast<std::uint8_t>(y * 5);
            pixel[3] = isTransparent && x < width / 2 ? 100 : 255;
        }
    return image::encodeToMemory(image::Bitmap::fromRgba(width, height, pixels), codec, {});
}

}  // namespace quarrix::testing
