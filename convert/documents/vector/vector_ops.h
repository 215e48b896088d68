// VectorOps: the raster-to-vector tracer. A picture becomes an SVG document of flat-coloured
// filled regions: its colours are reduced to a small palette by seeded k-means, every pixel takes
// the nearest palette colour, speckles and (optionally) a uniform background are removed, and
// each colour's region is outlined, simplified and written as a path of straight and quadratic
// segments. The same picture with the same settings always gives the same text.
#pragma once

#include <cstdint>
#include <string>

#include "catalog/option_enums.h"
#include "convert/job/job_control.h"
#include "platform/image/bitmap.h"

namespace quarrix::VectorOps {

// Pictures are traced at most this many pixels on their longer side; the document keeps the
// picture's own size, only the coordinates are scaled back.
inline constexpr int workingSide = 1200;

enum class Background {
    Keep,
    // A colour covering more than 60 % of the border of a fully opaque picture is left out, so
    // the result has a transparent background.
    DropUniform,
};

// The SVG document, UTF-8, every line ending in a line feed. `colors` is clamped to 2…32.
// Between colours it waits while `control` is paused and throws ToolError::stopped when it is
// stopped; `progress` hears the fraction of colours outlined. Throws VectorError::empty when no
// pixel is at least half opaque or nothing is left to draw, ToolError::unreadable for a damaged
// file and tooLarge when the working pixels cannot be held.
std::string trace(const image::Bitmap& picture, std::int64_t colors, VectorDetail detail, Background background,
                  const JobControl* control = nullptr, const ProgressCallback& progress = {});

}  // namespace quarrix::VectorOps
