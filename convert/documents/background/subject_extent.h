// Where the subject is in a foreground mask, and whether there is one at all.
//
// Only the strong part of the mask counts: pixels the model gives at least even odds of being
// the subject. Its faint halo (a few percent around edges, and stray specks on busy backgrounds)
// would otherwise stretch a crop to the whole frame and turn a plain wall into a "subject".
#pragma once

#include <cstdint>
#include <optional>

#include "platform/vision/foreground_mask.h"

namespace quarrix::ImageOps {

// A mask value at or above this is the subject for the decisions below (128 of 255: 50 %).
inline constexpr std::uint8_t strongMaskValue = 128;
// A strong area smaller than this share of the picture (0.1 %, about 110 × 110 pixels of a
// 12-megapixel photo) is noise, not a subject: the picture has nothing to cut out.
inline constexpr double minimumSubjectFraction = 0.001;

struct PixelBox {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const PixelBox&) const = default;
};

// The bounding box of the strong mask, or none when its area is below the minimum fraction.
std::optional<PixelBox> subjectBox(const vision::ForegroundMask& mask);

}  // namespace quarrix::ImageOps
