#include "platform/vision/outlines.h"

#include <cmath>
#include <string>

#include <opencv2/imgproc.hpp>

#include "platform/vision/vision_error.h"

namespace quarrix::vision {

namespace {

// OpenCV follows the centres of a region's border pixels; the region's true edge lies half a
// pixel further out. Without this shift every colour would shrink by half a pixel a side, thin
// strokes would lose half their width and one-pixel lines would vanish.
constexpr double halfPixel = 0.5;

struct Vector {
    double x = 0;
    double y = 0;
};

Vector operator+(Vector a, Vector b) { return {a.x + b.x, a.y + b.y}; }
Vector operator-(Vector a, Vector b) { return {a.x - b.x, a.y - b.y}; }
Vector operator*(double s, Vector a) { return {s * a.x, s * a.y}; }
double dot(Vector a, Vector b) { return a.x * b.x + a.y * b.y; }
double cross(Vector a, Vector b) { return a.x * b.y - a.y * b.x; }

Vector unit(Vector a) {
    const double length = std::hypot(a.x, a.y);
    return {a.x / length, a.y / length};
}

// OpenCV walks outer borders and hole borders alike with the region on the same hand, so the
// side away from the region is always the direction turned this way.
Vector awayFromRegion(Vector direction) { return {-direction.y, direction.x}; }

// The polygon through the border pixels' centres moved half a pixel away from the region, with
// the pixel centres at (x + 0.5, y + 0.5). A convex corner sharper than 60° (the end of a line
// one pixel thick, where the walk turns back on itself) gets a square cap of two points; any
// other corner one mitred point, whose distance is capped so concave spikes stay small.
std::vector<OutlinePoint> onPixelEdges(const std::vector<cv::Point>& centres) {
    std::vector<Vector> points;
    for (const auto& p : centres) {
        const Vector point{p.x + 0.5, p.y + 0.5};
        if (points.empty() || point.x != points.back().x || point.y != points.back().y) points.push_back(point);
    }
    while (points.size() > 1 && points.front().x == points.back().x && points.front().y == points.back().y)
        points.pop_back();

    std::vector<OutlinePoint> result;
    if (points.size() == 1) {
        const Vector c = points.front();
        return {{c.x - halfPixel, c.y - halfPixel}, {c.x + halfPixel, c.y - halfPixel},
                {c.x + halfPixel, c.y + halfPixel}, {c.x - halfPixel, c.y + halfPixel}};
    }
    const std::size_t count = points.size();
    for (std::size_t i = 0; i < count; ++i) {
        const Vector previous = points[(i + count - 1) % count];
        const Vector point = points[i];
        const Vector next = points[(i + 1) % count];
        const Vector incoming = unit(point - previous);
        const Vector outgoing = unit(next - point);
        const Vector normalIn = awayFromRegion(incoming);
        const Vector normalOut = awayFromRegion(outgoing);
        const double closeness = 1 + dot(normalIn, normalOut);  // 2 when straight, 0 when turning back
        const double turn = cross(incoming, outgoing);
        const bool isConvex = turn < 0 || (turn == 0 && dot(incoming, outgoing) < 0);
        if (closeness < 0.5 && isConvex) {
            const Vector first = point + halfPixel * (normalIn + incoming);
            const Vector second = point + halfPixel * (normalOut - outgoing);
            result.push_back({first.x, first.y});
            result.push_back({second.x, second.y});
            continue;
        }
        Vector miter = normalIn + normalOut;
        const double length = std::hypot(miter.x, miter.y);
        if (length > 0) miter = (halfPixel / std::max(closeness / length, 0.5)) * unit(miter);
        const Vector moved = point + miter;
        result.push_back({moved.x, moved.y});
    }
    return result;
}

// Border following steps diagonally round a corner of the region (in particular every corner of
// a hole), which would cut the corner off. Putting back the region pixel the step went past makes
// the walk four-connected, and the half-pixel shift then lands on the corner exactly.
std::vector<cv::Point> fourConnected(const std::vector<cv::Point>& chain, const cv::Mat& mask) {
    const auto isInside = [&](cv::Point p) {
        return p.x >= 0 && p.y >= 0 && p.x < mask.cols && p.y < mask.rows && mask.at<std::uint8_t>(p) != 0;
    };
    std::vector<cv::Point> walk;
    walk.reserve(chain.size() + chain.size() / 2);
    for (std::size_t i = 0; i < chain.size(); ++i) {
        const cv::Point point = chain[i];
        const cv::Point next = chain[(i + 1) % chain.size()];
        walk.push_back(point);
        const cv::Point step = next - point;
        if (chain.size() < 2 || std::abs(step.x) != 1 || std::abs(step.y) != 1) continue;
        const cv::Point across{point.x + step.x, point.y};
        const cv::Point down{point.x, point.y + step.y};
        // The region lies on the far side of awayFromRegion; prefer the pixel on that side.
        const cv::Point regionSide{step.y, -step.x};
        const bool isAcrossOnRegionSide = (across - point).dot(regionSide) > 0;
        const cv::Point preferred = isAcrossOnRegionSide ? across : down;
        const cv::Point other = isAcrossOnRegionSide ? down : across;
        if (isInside(preferred)) walk.push_back(preferred);
        else if (isInside(other)) walk.push_back(other);
    }
    return walk;
}

struct Contours {
    cv::Mat mask;
    std::vector<std::vector<cv::Point>> points;
    std::vector<cv::Vec4i> hierarchy;  // next, previous, first child, parent
};

// Simplifies contour `index` and everything nested in it. cv::approxPolyDP raises on a contour it
// cannot handle; that contour and its children are dropped, the rest goes on.
bool buildOutline(const Contours& contours, int index, double tolerance, Outline& outline) {
    std::vector<cv::Point> simplified;
    try {
        cv::approxPolyDP(fourConnected(contours.points[static_cast<std::size_t>(index)], contours.mask), simplified,
                         tolerance, /*closed=*/true);
    } catch (const cv::Exception&) {
        return false;
    }
    if (simplified.empty()) return false;
    outline.points = onPixelEdges(simplified);
    for (int child = contours.hierarchy[static_cast<std::size_t>(index)][2]; child >= 0;
         child = contours.hierarchy[static_cast<std::size_t>(child)][0]) {
        Outline inner;
        if (buildOutline(contours, child, tolerance, inner)) outline.inside.push_back(std::move(inner));
    }
    return true;
}

}  // namespace

std::vector<Outline> traceOutlines(const PixelView& mask, double tolerance) {
    if (!mask.pixels || mask.width <= 0 || mask.height <= 0 || mask.stride < static_cast<std::size_t>(mask.width))
        throw VisionError(VisionError::Kind::BadInput, "empty mask");
    if (mask.bands != 1) throw VisionError(VisionError::Kind::BadInput, std::to_string(mask.bands) + " bands");
    Contours contours;
    try {
        contours.mask = cv::Mat(mask.height, mask.width, CV_8UC1, const_cast<std::uint8_t*>(mask.pixels), mask.stride);
        // OpenCV 4 leaves its input alone, so the caller's mask can be read in place.
        cv::findContours(contours.mask, contours.points, contours.hierarchy, cv::RETR_TREE, cv::CHAIN_APPROX_NONE);
    } catch (const cv::Exception& error) {
        throw VisionError(VisionError::Kind::Failed, error.what());
    }
    std::vector<Outline> outlines;
    for (std::size_t index = 0; index < contours.points.size(); ++index) {
        if (contours.hierarchy[index][3] >= 0) continue;
        Outline outline;
        if (buildOutline(contours, static_cast<int>(index), tolerance, outline)) outlines.push_back(std::move(outline));
    }
    return outlines;
}

}  // namespace quarrix::vision
