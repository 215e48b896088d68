// JPEG decoding at a fraction of the size with libjpeg's DCT scaling: a scan drawn at half its
// resolution or less never needs its full-size pixels, which MuPDF 1.21 would decode in full.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace quarrix::pdf::detail {

struct ReducedJpeg {
    int width = 0;
    int height = 0;
    int channels = 0;                   // 1 (grey) or 3 (RGB)
    std::vector<std::uint8_t> samples;  // rows packed
};

// The JPEG decoded at 1/2, 1/4 or 1/8 of its size, the smallest of these still twice `width` ×
// `height` or more: the last halving is left to MuPDF's scaler, whose smoothing keeps a scan's
// grain from costing bytes (DCT scaling straight to the size keeps it, and the JPEG grows). Nothing when no reduction fits, when the JPEG is not grey or YCbCr/RGB, or
// when libjpeg reports an error (the caller then decodes it the usual way).
std::optional<ReducedJpeg> decodeJpegReduced(std::span<const std::uint8_t> jpeg, int width, int height);

}  // namespace quarrix::pdf::detail
