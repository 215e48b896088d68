/*
 * Paints synthetic pictures, traces them to SVG and checks the result both as text and as pixels.
 * The main check renders the SVG back and compares it with a label map rebuilt from the palette
 * and label steps. Others look at the fixed form of the document, the dropped background, the
 * filtering of specks, the scaling of large pictures, progress and stopping. The painting helpers
 * build a picture from shapes, which are functions that say whether a point lies inside.
 */
#include <array>
#include <cctype>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalog/tool_error.h"
#include "catalog/vector_error.h"
#include "convert/documents/vector/label_map.h"
#include "convert/documents/vector/palette.h"
#include "convert/documents/vector/vector_ops.h"
#include "platform/svg/svg_document.h"

namespace quarrix::VectorOps {

namespace {

using Rgba = std::array<std::uint8_t, 4>;
using Shape = std::function<bool(double x, double y)>;
// Layers are painted in list order, so a later one covers an earlier one.
struct Layer {
    Shape shape;
    Rgba colour;
};

// Flat layers over a background, antialiased by 4 × 4 supersampling like a real exported logo.
WorkingPicture paint(int width, int height, Rgba background, const std::vector<Layer>& layers) {
    WorkingPicture picture{width, height, {}};
    picture.rgba.reserve(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::array<double, 4> sum{};
            for (int sy = 0; sy < 4; ++sy) {
                for (int sx = 0; sx < 4; ++sx) {
                    // The samples lie at 0.125, 0.375, 0.625 and 0.875 of the pixel in both
                    // directions, so none falls on a pixel's edge.
                    const double px = x + (sx + 0.5) / 4, py = y + (sy + 0.5) / 4;
                    Rgba colour = background;
                    for (const auto& layer : layers)
                        if (layer.shape(px, py)) colour = layer.colour;
                    for (std::size_t c = 0; c < 4; ++c) sum[c] += colour[c];
                }
            }
            // The mean of 16 samples: a pixel half white and half red 214 gets (8 × 255 + 8 × 214)
            // / 16 = 234.5, rounded to 235. Such mixed colours at the edges are what the palette
            // has to cope with.
            for (std::size_t c = 0; c < 4; ++c) picture.rgba.push_back(static_cast<std::uint8_t>(std::lround(sum[c] / 16)));
        }
    }
    return picture;
}

image::Bitmap bitmapOf(const WorkingPicture& picture) {
    return image::Bitmap::fromRgba(picture.width, picture.height, picture.rgba);
}

Shape disc(double cx, double cy, double r) {
    // Captures by value, because the returned function outlives the parameters.
    return [=](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; };
}
Shape ring(double cx, double cy, double outer, double inner) {
    return [=](double x, double y) {
        const double d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
        return d <= outer * outer && d >= inner * inner;
    };
}
// Left and top belong to the box, right and bottom do not, so with whole coordinates it fills
// whole pixels and has no mixed edge.
Shape box(double left, double top, double right, double bottom) {
    return [=](double x, double y) { return x >= left && x < right && y >= top && y < bottom; };
}
// All points within halfWidth of the segment. The nearest point on the segment is found by
// projection, and clamping t to 0..1 gives round ends. The two end points must differ, or the
// division has a zero divisor.
Shape stroke(double x0, double y0, double x1, double y1, double halfWidth) {
    return [=](double x, double y) {
        const double dx = x1 - x0, dy = y1 - y0;
        const double t = std::clamp(((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
        return std::hypot(x - (x0 + t * dx), y - (y0 + t * dy)) <= halfWidth;
    };
}

constexpr Rgba white{255, 255, 255, 255};
constexpr Rgba clear{0, 0, 0, 0};

// Five flat colours. The last disc has the red of the first and sits inside the hole of the ring,
// so one colour has two separate areas and another has a hole that must stay open.
WorkingPicture logo() {
    return paint(320, 200, white,
                 {{disc(90, 100, 70), {214, 40, 40, 255}},
                  {ring(230, 90, 60, 35), {0, 48, 73, 255}},
                  {box(40, 150, 300, 170), {252, 191, 73, 255}},
                  {stroke(150, 20, 300, 190, 2), {40, 150, 70, 255}},
                  {disc(230, 90, 14), {214, 40, 40, 255}}});
}

// No background: a landscape of soft-edged areas to the picture's edges.
WorkingPicture illustration() {
    // y grows downwards, so each wave fills everything below it. The sky holds the top edge and
    // about 150 and 160 rows of the sides, roughly 670 of 1200 border counts or 56 %, which is too
    // little to count as a background.
    return paint(360, 240, {135, 190, 235, 255},
                 {{[](double x, double y) { return y > 150 + 25 * std::sin(x / 40); }, {90, 160, 70, 255}},
                  {[](double x, double y) { return y > 195 + 10 * std::sin(x / 23 + 1); }, {60, 110, 50, 255}},
                  {disc(280, 60, 30), {250, 210, 80, 255}},
                  {box(60, 120, 72, 190), {110, 70, 40, 255}},
                  {disc(66, 110, 28), {40, 120, 60, 255}}});
}

// The rule for the background: it is dropped on request, when the whole picture is opaque and one
// label rules the border. Otherwise noLabel comes back, which means nothing is dropped.
std::int16_t droppedLabel(const LabelMap& map, Background background, bool isOpaque) {
    return background == Background::DropUniform && isOpaque ? borderLabel(map) : noLabel;
}

// The share of pixels where the SVG, rendered back at the picture's size, shows the colour the
// tracer gave that pixel (transparent where the background was dropped).
double renderedMatch(const WorkingPicture& picture, std::int64_t colors, VectorDetail detail, Background background) {
    const std::string svg = trace(bitmapOf(picture), colors, detail, background);
    // The expected labels are built anew with the same steps, from the palette through the labels
    // to the smoothing that high detail leaves out. The seed matters: other random draws could
    // give another palette. If the steps in trace change, they must change here too.
    SeededGenerator generator(0x5EED);
    const auto opaque = opaquePixels(picture);
    const auto colours = palette(picture, opaque, colors, generator);
    LabelMap map = labelled(picture, colours);
    if (detail != VectorDetail::High) map = smoothed(map);
    // As many opaque pixels as labels means that no pixel is transparent.
    const std::int16_t dropped = droppedLabel(map, background, opaque.size() == map.labels.size());

    const auto rendered = svg::SvgDocument::fromText(svg).rgba(picture.width, picture.height);
    std::size_t matching = 0;
    for (std::size_t i = 0; i < map.labels.size(); ++i) {
        const std::uint8_t* pixel = &rendered[i * 4];
        const std::int16_t label = map.labels[i];
        // Here the SVG must show nothing, so an alpha below half is the match; the colour does not
        // matter.
        if (label < 0 || label == dropped) {
            matching += pixel[3] < 128;
            continue;
        }
        const Colour& want = colours[static_cast<std::size_t>(label)];
        // Elsewhere the pixel must be at least half opaque and within 24 of the palette colour in
        // each channel. Pixels on the edge between two shapes can miss this, because rendering
        // mixes their colours.
        matching += pixel[3] >= 128 && std::abs(pixel[0] - want.red) <= 24 && std::abs(pixel[1] - want.green) <= 24 &&
                    std::abs(pixel[2] - want.blue) <= 24;
    }
    return static_cast<double>(matching) / map.labels.size();
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    // getline yields no empty line after a final line feed, so the count is that of the written
    // lines.
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

}  // namespace

TEST(Trace, RendersBackLikeTheQuantisedPicture) {
    struct Case {
        const char* name;
        WorkingPicture picture;
        std::int64_t colors;
        VectorDetail detail;
        Background background;
    };
    const Case cases[] = {
        {"logo, background dropped", logo(), 6, VectorDetail::Medium, Background::DropUniform},
        {"logo, background kept", logo(), 6, VectorDetail::Medium, Background::Keep},
        {"logo, high detail", logo(), 8, VectorDetail::High, Background::DropUniform},
        {"illustration, medium", illustration(), 6, VectorDetail::Medium, Background::DropUniform},
        {"illustration, low", illustration(), 6, VectorDetail::Low, Background::Keep},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The missing 3 % leave room for the edges: 1920 of the 64000 pixels of the logo.
        EXPECT_GE(renderedMatch(c.picture, c.colors, c.detail, c.background), 0.97);
    }
}

namespace {

// Whether `line` is one path element in the writer's fixed form: a fill of six hex digits, the
// even-odd rule, and data of closed subpaths, each "M" and numbers, then one or more "L" or "Q"
// runs of numbers, then "Z". A plain scan: a library regex recurses per repeat and overflows the
// stack on a long path.
bool isPathLine(const std::string& line) {
    const std::string head = "<path fill=\"#";
    const std::string middle = "\" fill-rule=\"evenodd\" d=\"";
    const std::string tail = "\"/>";
    // The length is checked first, so that the comparisons stay within the line and head and tail
    // cannot overlap.
    if (line.size() < head.size() + 6 + middle.size() + tail.size() || line.compare(0, head.size(), head) != 0 ||
        line.compare(line.size() - tail.size(), tail.size(), tail) != 0)
        return false;
    std::size_t at = head.size();
    // Accepts lower-case hex digits alone. `at` is declared outside the loop and afterwards stands
    // right behind the colour.
    for (const std::size_t end = at + 6; at < end; ++at)
        if (!std::isxdigit(static_cast<unsigned char>(line[at])) || std::isupper(static_cast<unsigned char>(line[at])))
            return false;
    if (line.compare(at, middle.size(), middle) != 0) return false;
    at += middle.size();
    const std::size_t end = line.size() - tail.size();
    // Moves the shared position past the run and fails if it is empty. It looks at the kind of
    // characters, not at how many numbers they form.
    const auto numbers = [&] {  // one or more of "-0123456789. "
        const std::size_t start = at;
        while (at < end && (std::isdigit(static_cast<unsigned char>(line[at])) || line[at] == '-' ||
                            line[at] == '.' || line[at] == ' '))
            ++at;
        return at > start;
    };
    if (at == end) return false;
    while (at < end) {
        // Reading the letter also steps past it, so the numbers begin at the new position.
        if (line[at++] != 'M' || !numbers()) return false;
        int segments = 0;
        while (at < end && (line[at] == 'L' || line[at] == 'Q')) {
            ++at;
            if (!numbers()) return false;
            ++segments;
        }
        // The end is tested before the character is read, which keeps a path without its "Z" from
        // being read into the tail. A subpath with no segment is refused as well.
        if (segments == 0 || at == end || line[at++] != 'Z') return false;
    }
    return true;
}

}  // namespace

TEST(Trace, WritesTheDocumentInItsFixedForm) {
    const std::string svg = trace(bitmapOf(logo()), 6, VectorDetail::Medium, Background::DropUniform);
    const auto lines = linesOf(svg);
    // Needs the opening tag, at least one path and the closing tag before the lines are looked at
    // one by one.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.front(), R"(<svg xmlns="http://www.w3.org/2000/svg" width="320" height="200" viewBox="0 0 320 200">)");
    EXPECT_EQ(lines.back(), "</svg>");
    EXPECT_EQ(svg.back(), '\n');
    for (std::size_t i = 1; i + 1 < lines.size(); ++i) EXPECT_TRUE(isPathLine(lines[i])) << lines[i];
    // Checks the checker: a digit that is not hex, a subpath without a segment and one that is not
    // closed.
    for (const char* broken : {R"(<path fill="#12345g" fill-rule="evenodd" d="M1 2L3 4Z"/>)",
                               R"(<path fill="#123456" fill-rule="evenodd" d="M1 2Z"/>)",
                               R"(<path fill="#123456" fill-rule="evenodd" d="M1 2L3 4"/>)"})
        EXPECT_FALSE(isPathLine(broken)) << broken;
    EXPECT_TRUE(isPathLine(R"(<path fill="#0a0b0c" fill-rule="evenodd" d="M1 2L3 4Q5 6 7 8ZM-1.5 2L3 4Z"/>)"));
    // Same picture, same settings: the same bytes.
    EXPECT_EQ(trace(bitmapOf(logo()), 6, VectorDetail::Medium, Background::DropUniform), svg);
}

TEST(Trace, NothingToTraceInATransparentPicture) {
    const auto expectEmpty = [](std::uint8_t alpha) {
        const WorkingPicture picture = paint(20, 10, {30, 60, 90, alpha}, {});
        try {
            trace(bitmapOf(picture), 6, VectorDetail::Medium, Background::DropUniform);
            ADD_FAILURE() << "traced a picture of alpha " << int(alpha);
        } catch (const VectorError& error) {
            EXPECT_STREQ(error.what(), "Nothing to trace: the image is empty or fully transparent");
        }
    };
    // Both alphas are below the limit of 128, so no pixel is left for a palette.
    expectEmpty(0);
    expectEmpty(127);
    // A white page whose only colour is the dropped background.
    expectEmpty(255);
}

TEST(Trace, DropsOnlyTheBackgroundOfAFullyOpaquePicture) {
    const auto picture = logo();
    const std::string dropped = trace(bitmapOf(picture), 6, VectorDetail::Medium, Background::DropUniform);
    const std::string kept = trace(bitmapOf(picture), 6, VectorDetail::Medium, Background::Keep);
    EXPECT_EQ(dropped.find("fill=\"#ffffff\""), std::string::npos);
    // Kept, the white comes first (it covers most pixels) and spans the whole canvas.
    EXPECT_EQ(linesOf(kept)[1].rfind(R"(<path fill="#ffffff" fill-rule="evenodd" d="M)", 0), 0u);
    // Byte 3 is the alpha of the top left pixel, which shows background and no shape.
    EXPECT_EQ(svg::SvgDocument::fromText(kept).rgba(320, 200)[3], 255);
    EXPECT_EQ(svg::SvgDocument::fromText(dropped).rgba(320, 200)[3], 0);

    // One see-through pixel anywhere: the picture already has its own transparency, and the
    // white stays.
    auto holed = picture;
    // The alpha byte of the pixel at column 5, row 100. It lies left of the red disc, which begins
    // at x = 20, so a white pixel is made transparent.
    holed.rgba[(100 * 320 + 5) * 4 + 3] = 100;
    const std::string holedTrace = trace(bitmapOf(holed), 6, VectorDetail::Medium, Background::DropUniform);
    EXPECT_NE(holedTrace.find("fill=\"#ffffff\""), std::string::npos);
}

TEST(Trace, FiltersSpecksExceptAtHighDetail) {
    // A 2 × 2 dark speck on grey: the majority filter takes it; unfiltered it is big enough.
    const WorkingPicture picture = paint(40, 40, {128, 128, 128, 255}, {{box(20, 20, 22, 22), {0, 0, 0, 255}}});
    const auto paths = [&](VectorDetail detail) {
        // Without the opening and closing tags, each remaining line is one path.
        return linesOf(trace(bitmapOf(picture), 2, detail, Background::Keep)).size() - 2;
    };
    // Each speck pixel sees four dark and five grey pixels in its 3 × 3 square, so grey has its
    // majority of 5 and the whole speck goes.
    EXPECT_EQ(paths(VectorDetail::Medium), 1u);
    EXPECT_EQ(paths(VectorDetail::High), 2u);
}

TEST(Trace, TracesLargePicturesSmallerButKeepsTheirSize) {
    WorkingPicture picture{3000, 2000, {}};
    for (int i = 0; i < 3000 * 2000; ++i)
        picture.rgba.insert(picture.rgba.end(), {std::uint8_t(i % 3000 < 1500 ? 20 : 255), 40, 200, 255});
    // Two colours, split at the middle, so the one inner edge has a position that is known
    // exactly.
    const std::string svg = trace(bitmapOf(picture), 2, VectorDetail::Medium, Background::Keep);
    EXPECT_EQ(linesOf(svg).front(),
              R"(<svg xmlns="http://www.w3.org/2000/svg" width="3000" height="2000" viewBox="0 0 3000 2000">)");
    // The coordinates are the picture's own: the left half ends at x = 1500.
    EXPECT_NE(svg.find("1500 0"), std::string::npos) << svg;
    // The lower right corner. Both pairs appear literally because a right-angled corner is written
    // as a point of its own and not rounded into a curve.
    EXPECT_NE(svg.find("3000 2000"), std::string::npos) << svg;
}

TEST(Trace, ReportsEachColourAndStopsBetweenThem) {
    std::vector<double> fractions;
    trace(bitmapOf(logo()), 6, VectorDetail::Medium, Background::DropUniform, nullptr,
          [&](double fraction) { fractions.push_back(fraction); });
    ASSERT_GE(fractions.size(), 3u);
    // Sorted allows equal neighbours, so progress may stand still but not go back.
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
    // Tracing ends with a full 1.0, reached exactly.
    EXPECT_DOUBLE_EQ(fractions.back(), 1.0);

    JobControl control;
    // Stopped before the start, so the job must give up at its first check, with a ToolError and
    // not as a picture with nothing to trace.
    control.cancel();
    try {
        trace(bitmapOf(logo()), 6, VectorDetail::Medium, Background::DropUniform, &control);
        ADD_FAILURE() << "a stopped job traced on";
    } catch (const ToolError& error) {
        EXPECT_EQ(error.kind(), ToolError::Kind::Stopped);
    }
}

}  // namespace quarrix::VectorOps
