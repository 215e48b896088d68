/*
 * Finds the smallest box around the strong mask pixels in a single pass, counting them on the way,
 * and returns none when they are too few to be a subject.
 */
#include "convert/documents/background/subject_extent.h"

#include <algorithm>

namespace quarrix::ImageOps {

std::optional<PixelBox> subjectBox(const vision::ForegroundMask& mask) {
    if (mask.width <= 0 || mask.height <= 0) return std::nullopt;
    // Start values lie outside the mask on the opposite sides, so the first row with a strong
    // pixel replaces all four.
    int left = mask.width, top = mask.height, right = -1, bottom = -1;
    std::uint64_t strongArea = 0;
    for (int y = 0; y < mask.height; ++y) {
        const std::uint8_t* row = &mask.values[static_cast<std::size_t>(y) * mask.width];
        int rowLeft = -1, rowRight = -1;
        for (int x = 0; x < mask.width; ++x) {
            if (row[x] < strongMaskValue) continue;
            if (rowLeft < 0) rowLeft = x;
            rowRight = x;
            ++strongArea;
        }
        if (rowLeft < 0) continue;
        left = std::min(left, rowLeft);
        right = std::max(right, rowRight);
        top = std::min(top, y);
        // Rows are visited from the top down, so the latest strong row is the lowest and needs no
        // max.
        bottom = y;
    }
    const double total = static_cast<double>(mask.width) * mask.height;
    // A 4000 × 3000 mask needs at least 12,000 strong pixels.
    if (strongArea == 0 || static_cast<double>(strongArea) < minimumSubjectFraction * total) return std::nullopt;
    // Both edges are inclusive, hence the + 1: strong columns 10 to 19 make a width of 10.
    return PixelBox{left, top, right - left + 1, bottom - top + 1};
}

}  // namespace quarrix::ImageOps
