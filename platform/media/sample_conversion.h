// Float samples to the integers that lossless outputs store; the FFmpeg writers and the FLAC
// writer of the sound-file layer share the one rule.
#pragma once

#include <algorithm>
#include <cstdint>

namespace quarrix {

// Float to integer the way a clipping converter does: ±1 maps to the largest magnitude that is
// symmetric, anything beyond (and not-a-number) is held at the rails.
// Rounds halves away from zero; the truncating cast after adding ±0.5 does that without a libm
// call per sample. In double: in float, 8388607 + 0.5 rounds up to 2^23 and would wrap 24-bit
// full scale to its negative.
inline int32_t toInteger(float sample, int32_t largest) {
    if (!(sample >= -1.0f)) return -largest;
    const double scaled = double(std::min(sample, 1.0f)) * largest;
    return static_cast<int32_t>(scaled >= 0 ? scaled + 0.5 : scaled - 0.5);
}

}  // namespace quarrix
