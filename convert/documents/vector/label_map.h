// The label map of a trace: every pixel's palette colour, cleaned of speckles, with the colour of
// a uniform background found from the border, and the order in which the colours are drawn.
#pragma once

#include <cstdint>
#include <vector>

#include "convert/documents/vector/palette.h"

namespace quarrix::VectorOps {

// One value per pixel: −1 where transparent (alpha below 128), otherwise the index of the
// nearest palette colour (the lowest index on a tie).
struct LabelMap {
    int width = 0;
    int height = 0;
    std::vector<std::int16_t> labels;

    std::int16_t at(int x, int y) const { return labels[static_cast<std::size_t>(y) * width + x]; }
};

LabelMap labelled(const WorkingPicture& picture, const std::vector<Colour>& palette);

// A 3 × 3 majority filter: an inner pixel takes any label (transparency included) that holds 5 or
// more of its neighbourhood in `map`; border pixels never change. Maps 2 pixels or less on a side
// come back as they are.
LabelMap smoothed(const LabelMap& map);

// The label of more than 60 % of the border (each side counted in full, corners twice), if any.
std::int16_t borderLabel(const LabelMap& map);
inline constexpr std::int16_t noLabel = -1;

// The labels to draw, those with pixels other than `dropped` (or noLabel), most pixels first,
// equal counts in label order.
std::vector<std::int16_t> drawingOrder(const LabelMap& map, std::size_t paletteSize, std::int16_t dropped);

}  // namespace quarrix::VectorOps
