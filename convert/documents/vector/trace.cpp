#include <algorithm>
#include <cmath>
#include <cstdio>

#include "catalog/tool_error.h"
#include "catalog/vector_error.h"
#include "convert/documents/image/image_ops.h"
#include "convert/documents/vector/label_map.h"
#include "convert/documents/vector/palette.h"
#include "convert/documents/vector/path_text.h"
#include "convert/documents/vector/vector_ops.h"
#include "platform/vision/outlines.h"
#include "platform/vision/vision_error.h"

namespace quarrix::VectorOps {

namespace {

constexpr std::uint64_t seed = 0x5EED;
// Every mask has a blank margin this wide, so regions touching the picture's edge get closed
// outlines too.
constexpr int margin = 2;

struct DetailSettings {
    double tolerance;  // of the simplification, as a share of the mask's longer side
    double minimumArea;  // in working pixels
    bool isFiltered;   // 3 × 3 majority filter before outlining
};

DetailSettings settingsFor(VectorDetail detail) {
    switch (detail) {
    case VectorDetail::Low: return {0.0035, 40, true};
    case VectorDetail::Medium: return {0.0016, 12, true};
    case VectorDetail::High: return {0.0007, 4, false};
    }
    return {0.0016, 12, true};
}

WorkingPicture workingPicture(const image::Bitmap& picture) {
    const int width0 = picture.width();
    const int height0 = picture.height();
    // In whole numbers: 1200 ÷ 3000 × 3000 in floating point may fall just short of 1200.
    const std::int64_t longer = std::max(width0, height0);
    const auto fitted = [&](std::int64_t side) {
        if (longer <= workingSide) return static_cast<int>(side);
        return std::max(1, static_cast<int>(side * workingSide / longer));
    };
    const int width = fitted(width0);
    const int height = fitted(height0);
    const image::Bitmap working = width == width0 && height == height0
                                      ? picture
                                      : ImageOps::resize(picture, ImageOps::ImageSize{double(width), double(height)});
    WorkingPicture result{width, height, ImageOps::rgbaPixels(working)};
    if (result.rgba.size() != static_cast<std::size_t>(width) * height * 4)
        throw ToolError::tooLarge(ImageOps::sizeText(width, height));
    return result;
}

// Whole-map facts the outlines need to go from mask pixels to the picture's own pixels.
struct Geometry {
    int width;        // working size
    int height;
    double width0;    // the picture's size
    double height0;
    double minimumShare;  // of the picture's area an outline must cover to be drawn

    PathPoint toPicture(const vision::OutlinePoint& point) const {
        return {(point.x - margin) / width * width0, (point.y - margin) / height * height0};
    }
};

double absoluteArea(const std::vector<PathPoint>& points) {
    double twice = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const PathPoint& a = points[i];
        const PathPoint& b = points[(i + 1) % points.size()];
        twice += a.x * b.y - b.x * a.y;
    }
    // Outer borders and holes run in opposite directions, so their signed areas differ in sign;
    // only the size matters here.
    return std::abs(twice) / 2;
}

// The outline, then everything inside it, depth first. A part too small to draw still has its
// inner parts visited: a speck's hole can hold a larger island.
void appendOutline(std::string& path, const vision::Outline& outline, const Geometry& geometry) {
    std::vector<PathPoint> points;
    points.reserve(outline.points.size());
    for (const auto& point : outline.points) points.push_back(geometry.toPicture(point));
    if (points.size() >= 3 && absoluteArea(points) / (geometry.width0 * geometry.height0) >= geometry.minimumShare)
        appendSmoothPath(path, points);
    for (const auto& inner : outline.inside) appendOutline(path, inner, geometry);
}

// The mask of one colour covers its own pixels and those of every colour drawn after it, so the
// later, smaller regions sit on top without hairline gaps between neighbours. It starts with every
// colour to be drawn; each leaves once it has been outlined. Dropped and transparent pixels are
// never in it.
class LayerMask {
public:
    LayerMask(const LabelMap& map, std::size_t paletteSize, const std::vector<std::int16_t>& order)
        : m_map(map),
          m_width(map.width + 2 * margin),
          m_bytes(static_cast<std::size_t>(m_width) * (map.height + 2 * margin), 0) {
        std::vector<bool> isDrawn(paletteSize, false);
        for (const auto label : order) isDrawn[static_cast<std::size_t>(label)] = true;
        set([&](std::int16_t label) { return label >= 0 && isDrawn[static_cast<std::size_t>(label)]; }, 1);
    }

    void remove(std::int16_t label) {
        set([label](std::int16_t other) { return other == label; }, 0);
    }

    // The outlines of the region, simplified by `tolerance` × the mask's longer side.
    std::vector<vision::Outline> outlines(double tolerance) const {
        const int height = m_map.height + 2 * margin;
        const vision::PixelView view{m_bytes.data(), m_width, height, 1, static_cast<std::size_t>(m_width)};
        try {
            return vision::traceOutlines(view, tolerance * std::max(m_width, height));
        } catch (const vision::VisionError&) {
            // OpenCV's border following fails on nothing but memory for a mask built here.
            throw ToolError::tooLarge(ImageOps::sizeText(m_map.width, m_map.height));
        }
    }

private:
    template <typename Test>
    void set(const Test& test, std::uint8_t value) {
        for (int y = 0; y < m_map.height; ++y)
            for (int x = 0; x < m_map.width; ++x)
                if (test(m_map.at(x, y))) m_bytes[static_cast<std::size_t>(y + margin) * m_width + x + margin] = value;
    }

    const LabelMap& m_map;
    int m_width;
    std::vector<std::uint8_t> m_bytes;
};

std::string hexColour(const Colour& colour) {
    const auto component = [](float value) { return static_cast<int>(std::lround(std::clamp(value, 0.0f, 255.0f))); };
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", component(colour.red), component(colour.green),
                  component(colour.blue));
    return text;
}

std::string svgOpening(int width0, int height0) {
    const std::string width = std::to_string(width0);
    const std::string height = std::to_string(height0);
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + width + "\" height=\"" + height +
           "\" viewBox=\"0 0 " + width + " " + height + "\">\n";
}

}  // namespace

std::string trace(const image::Bitmap& picture, std::int64_t colors, VectorDetail detail, Background background,
                  const JobControl* control, const ProgressCallback& progress) {
    const DetailSettings settings = settingsFor(detail);
    const WorkingPicture working = workingPicture(picture);
    const auto opaque = opaquePixels(working);
    if (opaque.empty()) throw VectorError::empty();

    SeededGenerator generator(seed);
    const auto colours = palette(working, opaque, colors, generator);
    LabelMap map = labelled(working, colours);
    if (settings.isFiltered) map = smoothed(map);
    const bool isOpaque = opaque.size() == map.labels.size();
    const std::int16_t dropped = background == Background::DropUniform && isOpaque ? borderLabel(map) : noLabel;
    const auto order = drawingOrder(map, colours.size(), dropped);
    if (order.empty()) throw VectorError::empty();

    LayerMask mask(map, colours.size(), order);
    const Geometry geometry{working.width, working.height, static_cast<double>(picture.width()),
                            static_cast<double>(picture.height()),
                            settings.minimumArea / (static_cast<double>(working.width) * working.height)};
    std::string document = svgOpening(picture.width(), picture.height());
    bool hasPath = false;
    for (std::size_t p = 0; p < order.size(); ++p) {
        waitWhilePaused(control);
        if (isStopped(control)) throw ToolError::stopped();
        if (p > 0) mask.remove(order[p - 1]);
        std::string path;
        for (const auto& outline : mask.outlines(settings.tolerance)) appendOutline(path, outline, geometry);
        if (!path.empty()) {
            document += "<path fill=\"" + hexColour(colours[static_cast<std::size_t>(order[p])]) +
                        "\" fill-rule=\"evenodd\" d=\"" + path + "\"/>\n";
            hasPath = true;
        }
        if (progress) progress(static_cast<double>(p + 1) / order.size());
    }
    if (!hasPath) throw VectorError::empty();
    return document + "</svg>\n";
}

}  // namespace quarrix::VectorOps
