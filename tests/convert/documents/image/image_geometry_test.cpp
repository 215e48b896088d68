/*
 * Checks the geometry of image operations: choosing a target size, resizing to it, and rotating or
 * flipping. targetSize only computes a size, possibly fractional, or returns nothing when there is
 * no work to do; resize then rounds it, enforces the limits and produces the pixels. The JPEG test
 * runs the whole chain from a file with an orientation tag, and the transform test follows a
 * single marked pixel.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "catalog/tool_error.h"
#include "convert/documents/image/image_fixtures.h"
#include "support/temp_folder.h"

namespace quarrix {
namespace {

using namespace quarrix::testing;
using ImageOps::Enlargement;
using ImageOps::ImageSize;

// Used where only the dimensions matter, so one colour will do.
image::Bitmap blank(int width, int height) {
    return makePicture(width, height, [](int, int) { return blue; });
}

TEST(ImageGeometry, TargetSize) {
    struct Case {
        const char* name;
        int width, height;
        ResizeMode mode;
        int pixels, percent;
        Enlargement enlargement;
        std::optional<ImageSize> expected;
    };
    // The scale comes from the chosen side: 192 / 400 = 0.48 makes 400 × 300 into 192 × 144. For
    // 1921 to 1920 it is about 0.9995, too close to 1 to be worth resizing, so there is no size.
    // Allowing enlargement does not rescue a zero percentage or a negative pixel count; both still
    // give nothing.
    const Case cases[] = {
        {"within 0.001 of the size", 1921, 1000, ResizeMode::LongestSide, 1920, 100, Enlargement::Forbidden, {}},
        {"would enlarge", 1000, 800, ResizeMode::LongestSide, 1920, 100, Enlargement::Forbidden, {}},
        {"enlarging allowed", 1000, 800, ResizeMode::LongestSide, 1920, 100, Enlargement::Allowed, ImageSize{1920, 1536}},
        {"longest side of a photo", 400, 300, ResizeMode::LongestSide, 192, 100, Enlargement::Forbidden,
         ImageSize{192, 144}},
        {"width", 400, 300, ResizeMode::Width, 100, 100, Enlargement::Forbidden, ImageSize{100, 75}},
        {"height", 400, 300, ResizeMode::Height, 150, 100, Enlargement::Forbidden, ImageSize{200, 150}},
        {"percent", 400, 300, ResizeMode::Percent, 0, 25, Enlargement::Forbidden, ImageSize{100, 75}},
        {"zero percent", 400, 300, ResizeMode::Percent, 0, 0, Enlargement::Allowed, {}},
        {"negative pixels", 400, 300, ResizeMode::Width, -5, 100, Enlargement::Allowed, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto size = ImageOps::targetSize(blank(c.width, c.height), c.mode, c.pixels, c.percent, c.enlargement);
        // Ends the test if only one side has a value, so the block below can read both.
        ASSERT_EQ(size.has_value(), c.expected.has_value());
        if (size) {
            EXPECT_NEAR(size->width, c.expected->width, 1e-9);
            EXPECT_NEAR(size->height, c.expected->height, 1e-9);
        }
    }
}

TEST(ImageGeometry, ResizeRefusesSizesOverTheLimits) {
    struct Case {
        const char* name;
        ImageSize size;
        const char* text;
    };
    // 30000 × 20000 has sides below the width refused in the first row, yet its 600 million pixels
    // are too many. The message shows whole numbers: 70000.9 is cut to 70000, and infinity, which
    // has no integer value, appears as the cap of 1000000000.
    const Case cases[] = {
        {"too wide", {65536, 10}, "65536 × 10 pixels"},
        {"too many pixels", {30000, 20000}, "30000 × 20000 pixels"},
        {"fraction truncated", {70000.9, 10}, "70000 × 10 pixels"},
        {"infinite", {INFINITY, 10}, "1000000000 × 10 pixels"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            ImageOps::resize(blank(4, 3), c.size);
            FAIL() << "resized beyond the limit";
        } catch (const ToolError& error) {
            EXPECT_EQ(error.kind(), ToolError::Kind::TooLarge);
            EXPECT_EQ(error.payload(), c.text);
        }
    }
}

// 0.4 would round to 0, so each side is raised to at least 1. Otherwise a half goes up, 20.5 to
// 21, and 15.49 goes down to 15.
TEST(ImageGeometry, ResizeRoundsToWholePixelsAndNeverToZero) {
    const auto tiny = ImageOps::resize(blank(4, 3), ImageSize{0.4, 0.4});
    EXPECT_EQ(tiny.width(), 1);
    EXPECT_EQ(tiny.height(), 1);
    const auto rounded = ImageOps::resize(blank(40, 30), ImageSize{20.5, 15.49});
    EXPECT_EQ(rounded.width(), 21);
    EXPECT_EQ(rounded.height(), 15);
}

TEST(ImageGeometry, ResizingAnOrientedJpegShrinksOnLoadAndStaysUpright) {
    TempFolder folder;
    const auto photo = folder / "photo.jpg";
    // Stored 300 × 200 with red on the top-left; orientation 6 shows it 200 × 300, red top-right.
    ImageOps::write(makePicture(300, 200, [](int x, int y) { return x < 150 && y < 100 ? red : blue; }), photo,
                    ImageFormat::Jpg, 0.95, nullptr);
    // The # makes exiftool take 6 as the raw tag value instead of a description. The tag has to be
    // set before the load, which is what turns the picture upright.
    setExifTags(photo, "-Orientation#=6");
    const auto loaded = ImageOps::load(photo);
    // Works on the upright 200 × 300: 90 / 300 = 0.3, which gives 60 × 90. Using the stored
    // orientation would give 90 × 60 instead.
    const auto size = ImageOps::targetSize(loaded.image, ResizeMode::LongestSide, 90, 100, Enlargement::Forbidden);
    ASSERT_TRUE(size);
    const auto small = ImageOps::resize(loaded.image, *size);
    EXPECT_EQ(small.width(), 60);
    EXPECT_EQ(small.height(), 90);
    // Upright, red fills x from 100 and y below 150, which after scaling is x from 30 and y below
    // 45. So (50, 10) is red and (10, 10) blue. The wide tolerance absorbs JPEG loss and
    // resampling.
    EXPECT_TRUE(near(pixelAt(small, 50, 10), red, 40));
    EXPECT_TRUE(near(pixelAt(small, 10, 10), blue, 40));
}

TEST(ImageGeometry, TransformMovesTheCornersWhereTheyBelong) {
    // 300 × 100 with one red pixel in the top-right corner.
    const auto picture = makePicture(300, 100, [](int x, int y) { return x == 299 && y == 0 ? red : blue; });
    struct Case {
        TransformAction action;
        int width, height, redX, redY;
    };
    // Unequal sides make a missing swap of width and height visible. Turning left sends (x, y) to
    // (y, 299 - x), so (299, 0) lands on (0, 0); turning right sends it to (99 - y, x), which is
    // (99, 299).
    const Case cases[] = {
        {TransformAction::RotateLeft, 100, 300, 0, 0},  // the rightmost column becomes the top row
        {TransformAction::RotateRight, 100, 300, 99, 299},
        {TransformAction::Rotate180, 300, 100, 0, 99},
        {TransformAction::FlipHorizontal, 300, 100, 0, 0},
        {TransformAction::FlipVertical, 300, 100, 299, 99},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.action)));
        const auto result = ImageOps::transform(picture, c.action);
        // The size must be right before pixelAt is called, as that helper does not check its
        // coordinates.
        ASSERT_EQ(result.width(), c.width);
        ASSERT_EQ(result.height(), c.height);
        // Compared exactly, without tolerance, because these transforms only move pixels and must
        // not blend them.
        EXPECT_EQ(pixelAt(result, c.redX, c.redY), red);
    }
}

}  // namespace
}  // namespace quarrix
