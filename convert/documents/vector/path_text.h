// The SVG path data of one closed polygon: straight segments at corners, quadratic curves through
// gentle turns, numbers with at most one decimal.
#pragma once

#include <string>
#include <vector>

namespace quarrix::VectorOps {

struct PathPoint {
    double x = 0;
    double y = 0;
};

// Appends "M…" to "Z" for `points` (at least 3) to `path`. The outline starts at the midpoint of
// the last and first points; a point where the direction turns by more than about 56.6° is a
// corner ("L" to it and on to the next midpoint), any other is the control point of a quadratic
// curve ending at the next midpoint. Nothing separates commands or polygons.
void appendSmoothPath(std::string& path, const std::vector<PathPoint>& points);

// Appends `value` rounded to one decimal (halves away from zero): "12", "12.5", "-3", never "-0".
void appendNumber(std::string& text, double value);

}  // namespace quarrix::VectorOps
