// Applies a foreground mask to a picture: the subject keeps its pixels, everything else turns
// transparent, with the mask's soft values kept as partial alpha so edges and hair stay smooth.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "convert/documents/background/subject_extent.h"
#include "platform/vision/foreground_mask.h"

namespace quarrix::ImageOps {

// Packed 8-bit RGBA rows, top to bottom, straight (not premultiplied) alpha.
struct RgbaPixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};

// Each pixel's alpha becomes its own alpha times the mask (a part already transparent in the
// source stays so). With a crop box, only that part of the picture is returned. The mask must be
// the picture's size and the box inside it.
RgbaPixels cutOut(const RgbaPixels& picture, const vision::ForegroundMask& mask, std::optional<PixelBox> crop);

}  // namespace quarrix::ImageOps
