// The palette of a trace: the colours learned from the picture by seeded k-means++.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "convert/documents/vector/seeded_generator.h"

namespace quarrix::VectorOps {

// Packed 8-bit RGBA rows, alpha not premultiplied: the picture at working size.
struct WorkingPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

// Red, green and blue on the scale 0…255. Single precision throughout, so that every machine
// clusters to the same bits.
struct Colour {
    float red = 0;
    float green = 0;
    float blue = 0;
};

// The indexes (row by row) of the pixels with alpha of 128 or more.
std::vector<std::uint32_t> opaquePixels(const WorkingPicture& picture);

// At most max(2, min(count, 32)) colours: k-means++ seeding from `generator` over at most 79,999
// samples of the opaque pixels, then exactly 14 Lloyd passes. Fewer colours when the samples hold
// fewer distinct ones. `opaque` must not be empty.
std::vector<Colour> palette(const WorkingPicture& picture, const std::vector<std::uint32_t>& opaque,
                            std::int64_t count, SeededGenerator& generator);

// The index of the palette colour closest to `colour` (squared distance; the lowest index on a
// tie). `palette` must not be empty.
std::size_t nearestCentre(const std::vector<Colour>& palette, const Colour& colour);

}  // namespace quarrix::VectorOps
