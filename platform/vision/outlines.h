// The outlines of the regions of a two-level mask, found by OpenCV's border following with the
// full nesting (a region, its holes, the islands inside those holes, …) and simplified by
// Douglas–Peucker. The tracer turns each into the path of one colour.
//
// Points lie on pixel edges, not on the centres of the border pixels: a lone pixel at (3, 4)
// gives the square (3, 4)–(4, 5), and a line one pixel thick keeps its thickness. Safe to call
// from several threads at once.
#pragma once

#include <vector>

#include "platform/vision/foreground_mask.h"

namespace quarrix::vision {

struct OutlinePoint {
    double x = 0;
    double y = 0;
};

// One closed outline (origin top left, y down) and the outlines directly inside it: the holes of
// a region, or the islands inside a hole.
struct Outline {
    std::vector<OutlinePoint> points;
    std::vector<Outline> inside;
};

// The outermost outlines of `mask` (one band; a non-zero byte is inside a region) in the order
// OpenCV finds them, each with what lies inside it.
// `tolerance` is the simplification's largest allowed deviation, in pixels. An outline whose
// simplification fails is left out together with everything inside it. Throws VisionError
// (BadInput for an empty mask or one of several bands, Failed when OpenCV fails).
std::vector<Outline> traceOutlines(const PixelView& mask, double tolerance);

}  // namespace quarrix::vision
