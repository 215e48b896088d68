// The arithmetic of both GIF conversions: sampling, delays and frame sizes.
#include "convert/media/gif/media_ops.h"

#include <algorithm>
#include <cmath>

namespace quarrix::MediaOps {

GifSampling gifSampling(double duration, int64_t fps, int64_t width) {
    GifSampling sampling;
    sampling.rate = int(std::clamp<int64_t>(fps, 1, 50));
    sampling.width = int(std::clamp<int64_t>(width, 16, 4096));
    const double frames = std::floor(duration * sampling.rate);
    // A clip shorter than one frame step still yields one frame: 0.05 s at 10 a second floors to 0
    // and becomes 1. An infinite or NaN length also gives 1, never reaching the cast.
    sampling.count = frames >= 1 && std::isfinite(frames) ? int64_t(frames) : 1;
    return sampling;
}

int gifDelay(int64_t index, int rate) {
    // std::llround takes halves away from zero.
    const auto start = [rate](int64_t frame) { return std::llround(double(frame) / rate * 100.0); };
    // At rate 30 the starts round to 0, 3, 7, 10; rounding each 3.33 delay alone would lose a
    // hundredth every three frames.
    return int(std::max<int64_t>(start(index + 1) - start(index), 1));
}

PixelSize gifFrameSize(PixelSize size, int width) {
    if (size.width < 1 || size.height < 1) return {1, 1};
    // For width 320, a 100 × 4000 picture is bound by height: 1280 / 4000 = 0.32, giving 32 ×
    // 1280.
    const double scale = std::min({1.0, double(width) / size.width, 4.0 * width / size.height});
    return {std::max(1, int(std::lround(size.width * scale))), std::max(1, int(std::lround(size.height * scale)))};
}

PixelSize videoSizeForGif(PixelSize size) {
    return {std::max(size.width & ~1, 2), std::max(size.height & ~1, 2)};
}

// NaN fails the comparison, so it needs the finiteness test.
double gifFrameDuration(double statedDelay) { return statedDelay < 0.011 || !std::isfinite(statedDelay) ? 0.1 : statedDelay; }

}  // namespace quarrix::MediaOps
