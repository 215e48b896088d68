// JPEG decoding straight into plain samples with libjpeg, at full size or at a fraction of it
// with libjpeg's DCT scaling: a scan drawn at a quarter of its resolution or less never needs its
// full-size pixels. Safe on any thread: it touches no MuPDF state.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace quarrix::pdf::detail {

struct DecodedJpeg {
    int width = 0;
    int height = 0;
    int channels = 0;                   // 1 (grey) or 3 (RGB)
    std::vector<std::uint8_t> samples;  // rows packed
};

// The JPEG decoded for drawing at `width` × `height`: at 1/2, 1/4 or 1/8 of its size, the
// smallest of these still twice the target or more, else at full size. The last halving is
// left to a smoothing scaler, which keeps a scan's grain from costing bytes (DCT scaling straight
// to the size keeps it, and the JPEG grows). Nothing when the JPEG is not grey or YCbCr/RGB or
// when libjpeg reports an error (the caller then decodes it the usual way).
std::optional<DecodedJpeg> decodeJpegFor(std::span<const std::uint8_t> jpeg, int width, int height);

}  // namespace quarrix::pdf::detail
