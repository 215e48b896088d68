/*
 * Checks the pixel operations of ImageOps: the transparency probe, grey conversion, flattening
 * onto a colour and the export as RGBA bytes. Pictures are mostly painted in memory and read back
 * pixel by pixel; files serve where the number of bands matters, as a JPEG has no alpha and a TIFF
 * may have five bands.
 */
#include <gtest/gtest.h>

#include "convert/documents/image/image_fixtures.h"
#include "support/temp_folder.h"

namespace quarrix {
namespace {

using namespace quarrix::testing;

// Alpha from 250 up counts as opaque and a single pixel at 249 is enough for transparency, so the
// two cases fix the limit from both sides. The long strips check that the answer also holds for a
// very wide picture.
TEST(ImagePixels, TransparencyProbe) {
    TempFolder folder;
    const auto opaqueFile = folder / "opaque.jpg";
    ImageOps::write(makePicture(4, 3, [](int, int) { return red; }), opaqueFile, ImageFormat::Jpg, 0.9, nullptr);
    struct Case {
        const char* name;
        image::Bitmap picture;
        bool expected;
    };
    const Case cases[] = {
        {"no alpha channel", ImageOps::load(opaqueFile).image, false},
        {"alpha 250 everywhere", makePicture(4, 3, [](int, int) { return Rgba{9, 9, 9, 250}; }), false},
        {"one pixel at 249", makePicture(4, 3, [](int x, int y) { return Rgba{9, 9, 9, std::uint8_t(x == 2 && y == 1 ? 249 : 255)}; }),
         true},
        {"long strip, opaque", makePicture(2000, 10, [](int, int) { return red; }), false},
        {"long strip, clear half", makePicture(2000, 10, [](int x, int) { return x < 1000 ? clear : red; }), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ImageOps::hasTransparency(c.picture), c.expected);
    }
}

TEST(ImagePixels, GrayscaleKeepsAlphaAndBrightnessOrder) {
    // Three primaries with three different alphas, so one row tests brightness and alpha together.
    const auto picture = makePicture(3, 1, [](int x, int) {
        const Rgba colours[] = {Rgba{255, 0, 0, 255}, Rgba{0, 255, 0, 128}, Rgba{0, 0, 255, 0}};
        return colours[x];
    });
    const auto grey = ImageOps::grayscale(picture);
    // The alpha checks below mean something only if the grey picture still has the channel.
    ASSERT_TRUE(ImageOps::hasAlpha(grey));
    const Rgba r = pixelAt(grey, 0, 0), g = pixelAt(grey, 1, 0), b = pixelAt(grey, 2, 0);
    for (const Rgba& pixel : {r, g, b}) {
        // pixelAt gives four values for a grey picture too; grey means that the first three are
        // equal.
        EXPECT_EQ(pixel[0], pixel[1]);
        EXPECT_EQ(pixel[1], pixel[2]);
    }
    EXPECT_EQ(r[3], 255);
    EXPECT_EQ(g[3], 128);
    EXPECT_EQ(b[3], 0);
    // Green is the brightest primary, blue the darkest.
    EXPECT_GT(g[0], r[0]);
    EXPECT_GT(r[0], b[0]);
}

TEST(ImagePixels, FlattenPutsTheColourBehindTransparency) {
    // The clear pixel must become the background itself. The other is blue at alpha 128 over
    // black: 255 × 128 / 255 = 128, with a tolerance of 2 for rounding.
    const auto picture = makePicture(2, 1, [](int x, int) { return x == 0 ? clear : Rgba{0, 0, 255, 128}; });
    const auto flat = ImageOps::flatten(picture, RgbaColor{0, 0, 0, 1});
    EXPECT_FALSE(flat.hasAlpha());
    EXPECT_TRUE(near(pixelAt(flat, 0, 0), Rgba{0, 0, 0, 255}, 1));
    EXPECT_TRUE(near(pixelAt(flat, 1, 0), Rgba{0, 0, 128, 255}, 2));
}

// The pixels handed to recognition and background removal are four bytes a pixel whatever the
// file holds: a TIFF may carry extra alpha channels, and a grey picture has one band.
TEST(ImagePixels, RgbaPixelsHaveFourBandsFromAnyFile) {
    TempFolder folder;
    const auto fiveBands = folder / "five.tif";
    const auto grey = folder / "grey.png";
    ASSERT_EQ(std::system(("vips black " + shellQuoted(fiveBands) + " 30 20 --bands 5 && vips black " +
                           shellQuoted(grey) + " 30 20 >/dev/null 2>&1")
                              .c_str()),
              0);
    // One file has more bands than RGBA and the other fewer, so bands must be dropped in one case
    // and added in the other.
    for (const auto& file : {fiveBands, grey}) {
        SCOPED_TRACE(file.filename().string());
        const auto pixels = ImageOps::rgbaPixels(ImageOps::load(file).image);
        // 30 × 20 pixels at four bytes each are 2400 bytes; five bands passed through would give
        // 3000, a single one 600.
        EXPECT_EQ(pixels.size(), 30u * 20u * 4u);
    }
}

}  // namespace
}  // namespace quarrix
