/*
 * Checks cutOut on a picture small enough to verify by hand. The mask scales the alpha of the
 * source while the colours stay as they were, and an optional box then limits which pixels are
 * returned. Distinct colours per pixel reveal any that end up in the wrong place.
 */
#include "convert/documents/background/cut_out.h"

#include <gtest/gtest.h>

namespace quarrix::ImageOps {
namespace {

// 4 × 3, every pixel a distinct colour; the last column already half transparent.
RgbaPixels fixture() {
    // Red is 10 times x and green 10 times y, so a pixel's colour tells its source position: (2,
    // 1) is 20, 10, 99.
    RgbaPixels picture{4, 3, {}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            picture.pixels.insert(picture.pixels.end(), {std::uint8_t(10 * x), std::uint8_t(10 * y), 99,
                                                         std::uint8_t(x == 3 ? 128 : 255)});
    return picture;
}

vision::ForegroundMask maskOf(std::vector<std::uint8_t> values) { return {4, 3, std::move(values)}; }

// Rows follow each other without padding, four bytes per pixel with alpha last: in a picture 4
// wide, (1, 0) has its alpha at index 7.
std::uint8_t alphaAt(const RgbaPixels& picture, int x, int y) { return picture.pixels[(y * picture.width + x) * 4 + 3]; }

TEST(CutOut, AlphaIsTheMaskTimesTheSourceAlphaAndColoursAreKept) {
    const auto picture = fixture();
    // The mask lists rows from the top. At (3, 0) it is 255 over a source alpha of 128, giving 128
    // × 255 / 255 = 128.
    const auto result = cutOut(picture, maskOf({0, 64, 128, 255, 255, 255, 255, 255, 0, 0, 0, 0}), std::nullopt);
    ASSERT_EQ(result.width, 4);
    ASSERT_EQ(result.height, 3);
    EXPECT_EQ(alphaAt(result, 0, 0), 0);
    EXPECT_EQ(alphaAt(result, 1, 0), 64);
    EXPECT_EQ(alphaAt(result, 2, 0), 128);
    EXPECT_EQ(alphaAt(result, 3, 0), 128) << "an already half-transparent pixel stays half transparent";
    EXPECT_EQ(alphaAt(result, 0, 1), 255);
    EXPECT_EQ(alphaAt(result, 3, 2), 0);
    // Includes the pixels whose alpha became 0: their colours must survive as well.
    for (std::size_t i = 0; i < picture.pixels.size(); i += 4) {
        EXPECT_EQ(result.pixels[i], picture.pixels[i]);
        EXPECT_EQ(result.pixels[i + 1], picture.pixels[i + 1]);
        EXPECT_EQ(result.pixels[i + 2], picture.pixels[i + 2]);
    }
}

TEST(CutOut, CropKeepsOnlyTheBoxWithItsOwnPixels) {
    const auto picture = fixture();
    // A fully opaque mask leaves cropping as the only effect. The box is x, y, width, height, so
    // it covers columns 1 to 2 and rows 1 to 2.
    const auto result = cutOut(picture, maskOf(std::vector<std::uint8_t>(12, 255)), PixelBox{1, 1, 2, 2});
    ASSERT_EQ(result.width, 2);
    ASSERT_EQ(result.height, 2);
    ASSERT_EQ(result.pixels.size(), 16u);
    // Top-left of the crop is the source's pixel (1, 1): red 10, green 10.
    EXPECT_EQ(result.pixels[0], 10);
    EXPECT_EQ(result.pixels[1], 10);
    // Bottom-right is (2, 2): red 20, green 20.
    EXPECT_EQ(result.pixels[12], 20);
    EXPECT_EQ(result.pixels[13], 20);
    EXPECT_EQ(alphaAt(result, 1, 1), 255);
}

}  // namespace
}  // namespace quarrix::ImageOps
