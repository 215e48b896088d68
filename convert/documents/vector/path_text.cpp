/*
 * Writes a closed polygon as SVG path text by walking its points cyclically, from one edge
 * midpoint to the next, with each point as either a corner or a curve's control point. The text is
 * appended to the caller's string.
 */
#include "convert/documents/vector/path_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace quarrix::VectorOps {

namespace {

// cos 56.6°: a sharper turn keeps its corner instead of being rounded off.
constexpr double cornerCosine = 0.55;

PathPoint midpoint(const PathPoint& a, const PathPoint& b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }

void appendPoint(std::string& path, const PathPoint& point) {
    appendNumber(path, point.x);
    path += ' ';
    appendNumber(path, point.y);
}

void appendInteger(std::string& text, long long value) {
    // The longest long long takes 20 characters with its sign, so to_chars can't run out of room.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    text.append(digits, end);
}

}  // namespace

void appendNumber(std::string& text, double value) {
    // Working in whole tenths settles the rounding first: 12.46 becomes 125 and "12.5", −0.04
    // becomes 0 and "0".
    const long long tenths = std::llround(value * 10);
    if (tenths % 10 == 0) {
        appendInteger(text, tenths / 10);
        return;
    }
    // The sign is written apart because −3 / 10 is 0 and would lose it: −0.3 must give "-0.3".
    if (tenths < 0) text += '-';
    appendInteger(text, std::llabs(tenths) / 10);
    text += '.';
    text += static_cast<char>('0' + std::llabs(tenths) % 10);
}

void appendSmoothPath(std::string& path, const std::vector<PathPoint>& points) {
    const std::size_t count = points.size();
    path += 'M';
    appendPoint(path, midpoint(points[count - 1], points[0]));
    for (std::size_t i = 0; i < count; ++i) {
        const PathPoint& previous = points[(i + count - 1) % count];
        const PathPoint& point = points[i];
        const PathPoint& next = points[(i + 1) % count];
        const double ax = point.x - previous.x, ay = point.y - previous.y;
        const double bx = next.x - point.x, by = next.y - point.y;
        const double lengths = std::hypot(ax, ay) * std::hypot(bx, by);
        // Repeated points give a zero length and count as curves, which avoids dividing by zero. A
        // right angle (cosine 0) is a corner, a 45° turn (0.707) a curve.
        const bool isCorner = lengths > 0 && (ax * bx + ay * by) / lengths < cornerCosine;
        path += isCorner ? 'L' : 'Q';
        appendPoint(path, point);
        path += isCorner ? 'L' : ' ';
        appendPoint(path, midpoint(point, next));
    }
    path += 'Z';
}

}  // namespace quarrix::VectorOps
