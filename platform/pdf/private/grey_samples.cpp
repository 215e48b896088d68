#include "platform/pdf/private/grey_samples.h"

#include <algorithm>
#include <cstddef>

namespace quarrix::pdf::detail {

namespace {

// Channel spreads (largest minus smallest of R, G, B) on a 0–255 scale. A spread past
// `tinted` is a hue a reader may notice over an area; past `coloured` even one pixel is colour
// meant to be there (a stamp, a signature in blue, a highlighter's mark).
constexpr int tinted = 16;
constexpr int coloured = 48;
// At most one pixel in this many may be tinted: the fringes and noise of a grey page, never a
// coloured area worth keeping.
constexpr std::int64_t tintedShare = 200;

int spreadOf(const std::uint8_t* pixel) {
    const auto [low, high] = std::minmax({pixel[0], pixel[1], pixel[2]});
    return high - low;
}

}  // namespace

bool isNearlyGrey(const std::uint8_t* samples, int width, int height, int stride) {
    const std::int64_t allowed = std::int64_t{width} * height / tintedShare;
    std::int64_t tintedCount = 0;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = samples + static_cast<std::size_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            const int spread = spreadOf(row + 3 * x);
            if (spread > coloured) return false;
            if (spread > tinted && ++tintedCount > allowed) return false;
        }
    }
    return true;
}

std::vector<std::uint8_t> greyOf(const std::uint8_t* samples, int width, int height, int stride) {
    std::vector<std::uint8_t> grey(static_cast<std::size_t>(width) * height);
    std::uint8_t* out = grey.data();
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = samples + static_cast<std::size_t>(y) * stride;
        for (int x = 0; x < width; ++x, row += 3)
            *out++ = static_cast<std::uint8_t>((77 * row[0] + 150 * row[1] + 29 * row[2] + 128) >> 8);
    }
    return grey;
}

}  // namespace quarrix::pdf::detail
