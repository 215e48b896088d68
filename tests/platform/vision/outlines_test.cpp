/*
 * Draws small masks as text, traces them into outlines and measures the result by enclosed area
 * and bounding box. Outlines form a tree: an outline's inside list holds its holes, and a hole's
 * inside list holds the islands in it. Coordinates run along pixel edges rather than through pixel
 * centres, so areas and boxes can be compared with whole pixel counts.
 */
#include "platform/vision/outlines.h"
#include "platform/vision/vision_error.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace quarrix::vision {

namespace {

// A mask drawn as text rows: '#' is inside.
struct Mask {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;

    // The width comes from the first row, so there must be at least one row and all rows must be
    // equally long.
    explicit Mask(const std::vector<std::string>& rows)
        : width(static_cast<int>(rows.front().size())), height(static_cast<int>(rows.size())) {
        for (const auto& row : rows)
            for (char c : row) pixels.push_back(c == '#' ? 1 : 0);
    }
    // One band with no padding, so a row's step equals the width. The view only points into
    // pixels, so the mask must outlive it.
    PixelView view() const { return {pixels.data(), width, height, 1, static_cast<std::size_t>(width)}; }
};

// Shoelace formula: the modulo joins the last point back to the first, and the absolute value
// makes the direction of travel irrelevant. The lone pixel's corners (2,1), (3,1), (3,2), (2,2)
// sum to 2, giving area 1. Outlines nested inside are not subtracted.
double area(const Outline& outline) {
    double twice = 0;
    const auto& p = outline.points;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const auto& a = p[i];
        const auto& b = p[(i + 1) % p.size()];
        twice += a.x * b.y - b.x * a.y;
    }
    return std::abs(twice) / 2;
}

struct Box {
    double left, top, right, bottom;
};

Box bounds(const Outline& outline) {
    // Starts inside out, so the first point replaces all four sides.
    Box box{1e9, 1e9, -1e9, -1e9};
    for (const auto& p : outline.points) {
        box.left = std::min(box.left, p.x);
        box.top = std::min(box.top, p.y);
        box.right = std::max(box.right, p.x);
        box.bottom = std::max(box.bottom, p.y);
    }
    return box;
}

}  // namespace

TEST(Outlines, LieOnPixelEdgesSoEveryShapeKeepsItsArea) {
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        Box box;
        double area;
    };
    // The pixel in column c and row r covers c to c + 1 and r to r + 1. The rectangle fills
    // columns 1 to 4 and rows 1 to 3, hence the box 1, 1, 5, 4 and area 12.
    const Case cases[] = {
        {"lone pixel", {".....", "..#..", "....."}, {2, 1, 3, 2}, 1},
        {"line one pixel thick", {"........", ".######.", "........"}, {1, 1, 7, 2}, 6},
        {"upright line", {"...", ".#.", ".#.", ".#.", "..."}, {1, 1, 2, 4}, 3},
        {"rectangle", {"......", ".####.", ".####.", ".####.", "......"}, {1, 1, 5, 4}, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Mask mask(c.rows);
        const auto outlines = traceOutlines(mask.view(), 0.5);
        ASSERT_EQ(outlines.size(), 1u);
        const Box box = bounds(outlines[0]);
        EXPECT_NEAR(box.left, c.box.left, 1e-9);
        EXPECT_NEAR(box.top, c.box.top, 1e-9);
        EXPECT_NEAR(box.right, c.box.right, 1e-9);
        EXPECT_NEAR(box.bottom, c.box.bottom, 1e-9);
        EXPECT_NEAR(area(outlines[0]), c.area, 1e-9);
    }
}

TEST(Outlines, NestHolesAndIslandsWithSquareHoleCorners) {
    const Mask mask({
        "...........",
        ".#########.",
        ".#.......#.",
        ".#..###..#.",
        ".#..###..#.",
        ".#.......#.",
        ".#########.",
        "...........",
    });
    const auto outlines = traceOutlines(mask.view(), 0.5);
    ASSERT_EQ(outlines.size(), 1u);
    // The full 9 × 6 frame, hole included, because area() looks at one outline's own points.
    EXPECT_NEAR(area(outlines[0]), 9 * 6, 1e-9);
    ASSERT_EQ(outlines[0].inside.size(), 1u);
    const Outline& hole = outlines[0].inside[0];
    // The hole is exactly the 7 × 4 blank inside the frame: its corners are not cut off.
    const Box box = bounds(hole);
    EXPECT_NEAR(box.left, 2, 1e-9);
    EXPECT_NEAR(box.top, 2, 1e-9);
    EXPECT_NEAR(box.right, 9, 1e-9);
    EXPECT_NEAR(box.bottom, 6, 1e-9);
    EXPECT_NEAR(area(hole), 7 * 4, 1e-9);
    ASSERT_EQ(hole.inside.size(), 1u);
    EXPECT_NEAR(area(hole.inside[0]), 3 * 2, 1e-9);
}

TEST(Outlines, SimplifyWithinTheTolerance) {
    // A staircase: its 24 corners fold into a few points when 1.5 pixels of deviation are allowed.
    std::vector<std::string> rows(14, std::string(14, '.'));
    // Row y gets y pixels, so the total is 1 + 2 + … + 12 = 78, the area the simplified outline
    // must stay close to.
    for (int y = 1; y < 13; ++y)
        for (int x = 1; x <= y; ++x) rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = '#';
    const Mask mask(rows);
    const auto exact = traceOutlines(mask.view(), 0.1);
    const auto simple = traceOutlines(mask.view(), 1.5);
    ASSERT_EQ(exact.size(), 1u);
    ASSERT_EQ(simple.size(), 1u);
    EXPECT_GT(exact[0].points.size(), 20u);
    EXPECT_LE(simple[0].points.size(), 6u);
    EXPECT_NEAR(area(simple[0]), 78, 8);
}

TEST(Outlines, RefuseAnEmptyMaskOrOneOfSeveralBands) {
    EXPECT_THROW(traceOutlines(PixelView{}, 1), VisionError);
    const std::vector<std::uint8_t> rgb(12, 255);
    // Valid 2 × 2 pixels with a 6-byte row step, so the three bands are the only reason to refuse.
    EXPECT_THROW(traceOutlines(PixelView{rgb.data(), 2, 2, 3, 6}, 1), VisionError);
}

}  // namespace quarrix::vision
