// HEIC goes through its own writer (libheif directly): what it must keep of the picture. Its
// failures are among ImageWriting's.
#include <gtest/gtest.h>

#include "convert/documents/image/image_fixtures.h"
#include "platform/image/image_codec.h"
#include "platform/image/image_decoder.h"
#include "platform/image/image_encoder.h"
#include "support/temp_folder.h"

namespace quarrix {
namespace {

using namespace quarrix::testing;

// 48 × 32, red in the top-left quarter and `rest` elsewhere: a turned or mirrored file shows the
// red somewhere else, a squeezed one has another size.
image::Bitmap redCorner(Rgba rest) {
    return makePicture(48, 32, [rest](int x, int y) { return x < 24 && y < 16 ? red : rest; });
}

TEST(HeicWriting, DecodesAtItsSizeUprightWithAlphaOnlyWhereTheSourceHasIt) {
    TempFolder folder;
    struct Case {
        const char* name;
        image::Bitmap picture;
        bool hasAlpha;
    };
    const Case cases[] = {
        {"see-through", redCorner(clear), true},
        {"opaque", ImageOps::flatten(redCorner(blue), RgbaColor{1, 1, 1, 1}), false},
        {"grey", ImageOps::grayscale(ImageOps::flatten(redCorner(blue), RgbaColor{1, 1, 1, 1})), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = folder / (std::string(c.name) + ".heic");
        ImageOps::write(c.picture, file, ImageFormat::Heic, 0.8, nullptr);
        EXPECT_EQ(headerSize(file), "48x32");
        EXPECT_EQ(commandOutput("vipsheader -f bands " + shellQuoted(file)), c.hasAlpha ? "4" : "3");
        EXPECT_EQ(exifTag(file, "Orientation"), "1");

        const auto loaded = ImageOps::load(file).image;
        EXPECT_EQ(loaded.hasAlpha(), c.hasAlpha);
        const Rgba corner = pixelAt(c.picture, 4, 4);
        const Rgba rest = pixelAt(c.picture, 40, 28);
        EXPECT_TRUE(near(pixelAt(loaded, 4, 4), corner, 40));
        if (c.hasAlpha) {
            EXPECT_EQ(pixelAt(loaded, 40, 28)[3], 0);
        } else {
            EXPECT_TRUE(near(pixelAt(loaded, 40, 28), rest, 40));
        }
    }

    // In memory: the same pixels and nothing else, not even an Exif block.
    const std::string bytes = image::encodeToMemory(redCorner(clear), image::Codec::Heif, {0.8, nullptr});
    const auto decoded = image::decodeBytes(bytes, 1'000'000);
    EXPECT_EQ(decoded.width(), 48);
    EXPECT_EQ(decoded.height(), 32);
    EXPECT_TRUE(decoded.hasAlpha());
    EXPECT_EQ(bytes.find("Exif"), std::string::npos);
}

TEST(HeicWriting, KeepsTheColourProfileAndOnlyTheMetadataItIsGiven) {
    TempFolder folder;
    const auto plain = folder / "plain.png";
    ImageOps::write(redCorner(blue), plain, ImageFormat::Png, {}, nullptr);
    // The same picture converted to Display P3, which embeds that profile.
    const auto wide = folder / "wide.jpg";
    commandOutput("vips icc_transform " + shellQuoted(plain) + " " + shellQuoted(wide) + " p3 --input-profile srgb");
    ASSERT_EQ(exifTag(wide, "ProfileDescription"), "sP3C");
    setExifTags(wide, "-Make=Acme -GPSLatitude=48.85 -GPSLatitudeRef=N");

    const auto bare = folder / "bare.heic";
    ImageOps::write(ImageOps::load(wide).image, bare, ImageFormat::Heic, 0.8, nullptr);
    EXPECT_EQ(exifTag(bare, "ProfileDescription"), "sP3C");
    EXPECT_EQ(exifTag(bare, "Make"), "");
    EXPECT_EQ(exifTag(bare, "GPSLatitude"), "");

    const auto kept = folder / "kept.heic";
    const auto loaded = ImageOps::load(wide);  // a decode streams once: one per output
    ImageOps::write(loaded.image, kept, ImageFormat::Heic, 0.8, &loaded.metadata);
    EXPECT_EQ(exifTag(kept, "ProfileDescription"), "sP3C");
    EXPECT_EQ(exifTag(kept, "Make"), "Acme");
    EXPECT_NE(exifTag(kept, "GPSLatitude").find("48.85"), std::string::npos);
    EXPECT_EQ(exifTag(kept, "Orientation"), "1");
}

}  // namespace
}  // namespace quarrix
