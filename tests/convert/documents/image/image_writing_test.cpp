#include <gtest/gtest.h>

#include "catalog/tool_error.h"
#include "convert/documents/image/image_fixtures.h"
#include "support/temp_folder.h"

namespace quarrix {
namespace {

using namespace quarrix::testing;

// Transparent on the left half, red on the right.
image::Bitmap halfTransparent() {
    return makePicture(40, 30, [](int x, int) { return x < 20 ? clear : red; });
}

TEST(ImageWriting, EveryFormatIsWrittenAndReadBack) {
    ASSERT_EQ(ImageOps::writableFormats(), allCases<ImageFormat>()) << "this machine should encode all seven";
    TempFolder folder;
    for (ImageFormat format : ImageOps::writableFormats()) {
        SCOPED_TRACE(std::string(rawValue(format)));
        const auto file = folder / ("picture." + std::string(fileExtension(format)));
        ImageOps::write(halfTransparent(), file, format, 0.8, nullptr);
        EXPECT_EQ(headerSize(file), "40x30");
        const auto loaded = ImageOps::load(file);
        EXPECT_EQ(loaded.image.width(), 40);
        EXPECT_EQ(loaded.image.height(), 30);
        // Formats without alpha get the transparent half on white, the others keep it.
        if (supportsAlpha(format)) {
            EXPECT_EQ(pixelAt(loaded.image, 5, 5)[3], 0);
        } else {
            EXPECT_FALSE(loaded.image.hasAlpha());
            EXPECT_TRUE(near(pixelAt(loaded.image, 5, 5), white)) << int(pixelAt(loaded.image, 5, 5)[0]);
        }
        EXPECT_TRUE(near(pixelAt(loaded.image, 30, 15), red, 40));
    }
}

TEST(ImageWriting, QualityIsClampedToTheUnitRange) {
    TempFolder folder;
    const auto picture = makePicture(32, 32, [](int x, int y) { return Rgba{std::uint8_t(x * 8), std::uint8_t(y * 8), 90, 255}; });
    struct Case {
        const char* name;
        double given, clamped;
    };
    const Case cases[] = {{"above one", 7, 1}, {"below zero", -3, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (ImageFormat format : {ImageFormat::Jpg, ImageFormat::Webp}) {
            const std::string extension(fileExtension(format));
            const auto given = folder / (std::string(c.name) + "-given." + extension);
            const auto clamped = folder / (std::string(c.name) + "-clamped." + extension);
            ImageOps::write(picture, given, format, c.given, nullptr);
            ImageOps::write(picture, clamped, format, c.clamped, nullptr);
            EXPECT_EQ(readFile(given), readFile(clamped));
        }
    }
}

TEST(ImageWriting, AFailedWriteLeavesNoFileAndNamesTheOutput) {
    TempFolder folder;
    struct Case {
        const char* name;
        image::Bitmap picture;
        std::filesystem::path destination;
        ImageFormat format;
    };
    const Case cases[] = {
        {"missing folder", halfTransparent(), folder / "missing folder" / "out.png", ImageFormat::Png},
        // HEVC takes no picture this wide in one piece: libheif's encoder refuses it.
        {"encoder refuses", makePicture(20000, 1, [](int, int) { return blue; }), folder / "strip.heic",
         ImageFormat::Heic},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            ImageOps::write(c.picture, c.destination, c.format, 0.8, nullptr);
            FAIL() << "no error";
        } catch (const ToolError& error) {
            EXPECT_EQ(error.kind(), ToolError::Kind::WriteFailed);
            EXPECT_EQ(error.payload(), c.destination.filename().string());
        }
        EXPECT_FALSE(std::filesystem::exists(c.destination));
    }
}

}  // namespace
}  // namespace quarrix
