/*
 * Loads turned, CMYK, oversized, damaged and oddly named files and checks what ImageOps::load and
 * ImageOps::verifyDecodes make of them. Each test builds its own input in a temporary folder, by
 * writing a small picture and then changing its tags, colours or bytes, or by putting a file
 * together by hand. Good input is judged by its size and single pixels, bad input by the kind and
 * payload of the ToolError. In the damage test the error may come from the load or from the write
 * after it, while verifyDecodes has to find damage without any output.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include "catalog/tool_error.h"
#include "convert/documents/image/image_fixtures.h"
#include "support/temp_folder.h"

namespace quarrix {
namespace {

using namespace quarrix::testing;

// Red in the top-left quarter, blue elsewhere: shows where a corner went.
Rgba quarterPaint(int x, int y, int width, int height) { return x < width / 2 && y < height / 2 ? red : blue; }

// Follows one photo from tags to pixels to a copy: the load must turn the pixels, and the metadata
// it hands on must then describe the turned picture.
TEST(ImageLoading, OrientedJpegLoadsUprightAndCarriesCleanedMetadata) {
    TempFolder folder;
    const auto photo = folder / "photo.jpg";
    // Wider than high, so the turn shows in the size too: 40 × 30 as stored, 30 × 40 upright.
    ImageOps::write(makePicture(40, 30, [](int x, int y) { return quarterPaint(x, y, 40, 30); }), photo,
                    ImageFormat::Jpg, 0.95, nullptr);
    const auto thumbnail = folder / "thumb.jpg";
    ImageOps::write(makePicture(8, 6, [](int, int) { return green; }), thumbnail, ImageFormat::Jpg, 0.9, nullptr);
    // Orientation 6 asks for a quarter turn clockwise; the # makes exiftool take the number
    // itself. With <= it reads the tag's value from a file, and the quotes keep a shell from
    // seeing a redirection.
    setExifTags(photo, "-Orientation#=6 -GPSLatitude=48.85 -GPSLatitudeRef=N -Make=Acme -ExifImageWidth=40 "
                       "'-ThumbnailImage<=" + thumbnail.string() + "'");
    // Both tags must really be in the photo, or the checks on the copy would prove nothing.
    ASSERT_EQ(exifTag(photo, "Orientation"), "6");
    ASSERT_FALSE(exifTag(photo, "ThumbnailLength").empty());

    const auto loaded = ImageOps::load(photo);
    EXPECT_EQ(loaded.image.width(), 30);
    EXPECT_EQ(loaded.image.height(), 40);
    // Turned a quarter clockwise to stand upright: the stored top-left corner is now top-right.
    EXPECT_TRUE(near(pixelAt(loaded.image, 25, 5), red, 40));
    // Upright (5, 5) was stored at (5, 24), below the red quarter; (25, 5) was stored at (5, 4),
    // inside it.
    EXPECT_TRUE(near(pixelAt(loaded.image, 5, 5), blue, 40));

    const auto copy = folder / "copy.jpg";
    ImageOps::write(loaded.image, copy, ImageFormat::Jpg, 0.9, &loaded.metadata);
    // The pixels already stand upright, so a 6 carried over would make viewers turn them a second
    // time.
    EXPECT_EQ(exifTag(copy, "Orientation"), "1");
    EXPECT_EQ(exifTag(copy, "Make"), "Acme");
    EXPECT_NE(exifTag(copy, "GPSLatitude").find("48.85"), std::string::npos);
    // The green thumbnail belonged to the photo as stored and must not follow the turned pixels.
    EXPECT_EQ(exifTag(copy, "ThumbnailLength"), "");
    // Leaving the width out is as good as correcting it; only the old 40 would be wrong.
    const auto recordedWidth = exifTag(copy, "ExifImageWidth");
    EXPECT_TRUE(recordedWidth.empty() || recordedWidth == "30") << recordedWidth;
    EXPECT_EQ(headerSize(copy), "30x40");
}

TEST(ImageLoading, CmykPicturesComeThroughTheirProfileAsRgb) {
    TempFolder folder;
    const auto source = folder / "red.png";
    ImageOps::write(makePicture(16, 16, [](int, int) { return red; }), source, ImageFormat::Png, {}, nullptr);
    const auto cmyk = folder / "red-cmyk.jpg";
    commandOutput("vips icc_export " + shellQuoted(source) + " " + shellQuoted(cmyk) + " --output-profile cmyk");
    // Without this check an RGB file would pass the colour tests below and never touch the CMYK
    // path.
    ASSERT_NE(commandOutput("vipsheader -f interpretation " + shellQuoted(cmyk)).find("CMYK"), std::string::npos);

    const auto loaded = ImageOps::load(cmyk);
    const Rgba pixel = pixelAt(loaded.image, 8, 8);
    // The bounds are wide because printing inks can't show pure screen red: the way through the
    // profile moves 255, 0, 0 some distance.
    EXPECT_GT(pixel[0], 200);
    EXPECT_LT(pixel[1], 80);
    EXPECT_LT(pixel[2], 80);
}

// libvips reads options from square brackets after a file name, as the [Q=90] further down shows,
// so a name that holds brackets must reach it as a plain name.
TEST(ImageLoading, NamesWithBracketsAreFileNamesNotOptions) {
    TempFolder folder;
    const auto file = folder / "scan [1] 50%.png";
    ImageOps::write(makePicture(4, 3, [](int, int) { return green; }), file, ImageFormat::Png, {}, nullptr);
    EXPECT_EQ(ImageOps::load(file).image.width(), 4);
}

// PNG stores its numbers with the highest byte first: 30000 is 0x7530 and becomes 00 00 75 30.
std::string bigEndian(std::uint32_t value) {
    return {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
}

// The length counts the data alone, while the CRC covers the type and the data. An IEND chunk
// without data is therefore 12 bytes: a length of 0, four letters and the CRC.
std::string pngChunk(const std::string& type, const std::string& data) {
    const std::string body = type + data;
    const auto crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
    return bigEndian(static_cast<std::uint32_t>(data.size())) + body + bigEndian(static_cast<std::uint32_t>(crc));
}

// A PNG whose header claims width × height and whose image data holds no pixels at all.
std::string pngHeaderOnly(std::uint32_t width, std::uint32_t height) {
    const std::string emptyStream("\x78\x9C\x03\x00\x00\x00\x00\x01", 8);  // zlib of nothing
    // Strings with zero bytes in them need their length given, or they would end at the first
    // zero. The header data comes to 4 + 4 + 5 = 13 bytes, as PNG demands.
    return std::string("\x89PNG\r\n\x1A\n", 8) +
           pngChunk("IHDR", bigEndian(width) + bigEndian(height) + std::string("\x08\x06\0\0\0", 5)) +
           pngChunk("IDAT", emptyStream) + pngChunk("IEND", "");
}

TEST(ImageLoading, PicturesOverThePixelLimitAreRefusedBeforeDecoding) {
    TempFolder folder;
    // The file is 65 bytes long and claims 30000 × 20000 = 600 million pixels, so only the header
    // can give the size away.
    const auto huge = folder.file("huge.png", pngHeaderOnly(30000, 20000));
    try {
        ImageOps::load(huge);
        FAIL() << "loaded a 600-megapixel picture";
    } catch (const ToolError& error) {
        EXPECT_EQ(error.kind(), ToolError::Kind::TooLarge);
        EXPECT_EQ(error.payload(), "30000 × 20000 pixels");
    }
}

TEST(ImageLoading, DamagedFilesFailAsUnreadableNamingTheFile) {
    TempFolder folder;
    const auto whole = folder / "whole.jpg";
    // A busy pattern compresses badly and gives the file plenty of scan data for the cut at half
    // its length.
    ImageOps::write(makePicture(64, 64, [](int x, int y) { return Rgba{std::uint8_t(x * 37 ^ y * 11), std::uint8_t(y * 5),
                                                                       std::uint8_t(x * y), 255}; }),
                    whole, ImageFormat::Jpg, 0.9, nullptr);
    const std::string bytes = readFile(whole);

    struct Case {
        const char* name;
        std::string contents;
    };
    const Case cases[] = {
        {"text.jpg", "this is no picture"},
        {"empty.png", ""},
        {"truncated.jpg", bytes.substr(0, bytes.size() / 2)},
        {"header-only.png", pngHeaderOnly(40, 30)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = folder.file(c.name, c.contents);
        const auto output = folder / ("out-" + std::string(c.name) + ".png");
        try {
            // Pixels may be decoded as late as the write, so both calls stand in the try block.
            const auto loaded = ImageOps::load(file);
            ImageOps::write(loaded.image, output, ImageFormat::Png, {}, nullptr);
            FAIL() << "decoded a damaged file";
        } catch (const ToolError& error) {
            // Damage that shows only during the write still counts as Unreadable: the input is at
            // fault, not the output.
            EXPECT_EQ(error.kind(), ToolError::Kind::Unreadable);
            EXPECT_EQ(error.payload(), c.name);
        }
        // A write that breaks off halfway must not leave part of a picture behind.
        EXPECT_FALSE(std::filesystem::exists(output));
    }
}

TEST(ImageLoading, JpegScansMustDecodeWholeToPassTheCheck) {
    TempFolder folder;
    const auto source = folder / "pattern.png";
    ImageOps::write(makePicture(160, 120, [](int x, int y) {
                        return Rgba{std::uint8_t(x * 37 + y), std::uint8_t(y * 11), std::uint8_t(x ^ y), 255};
                    }),
                    source, ImageFormat::Png, std::nullopt, nullptr);
    const auto baseline = folder / "baseline.jpg";
    const auto progressive = folder / "progressive.jpg";
    // Both JPEGs come from the same lossless PNG. The brackets are vips save options here, and
    // interlace makes the second file progressive.
    commandOutput("vips copy " + shellQuoted(source) + " " + shellQuoted(baseline.string() + "[Q=90]"));
    commandOutput("vips copy " + shellQuoted(source) + " " + shellQuoted(progressive.string() + "[Q=90,interlace]"));
    // Overwrites bytes in the middle without changing the length, so the file differs from the
    // whole one only there.
    const auto garbled = [](std::string bytes, std::string_view garbage) {
        return bytes.replace(bytes.size() / 2, garbage.size(), garbage);
    };
    const std::string base = readFile(baseline);
    const std::string steps = readFile(progressive);
    struct Case {
        const char* name;
        std::string bytes;
        bool isWhole;
    };
    const Case cases[] = {
        {"baseline.jpg", base, true},
        {"progressive.jpg", steps, true},
        // Stray bytes before the end marker, as some cameras write: every pixel is still there.
        {"padded.jpg", base.substr(0, base.size() - 2) + std::string(3, '\0') + "\xFF\xD9", true},
        {"cut.jpg", steps.substr(0, steps.size() * 3 / 4), false},
        // Bytes changed inside the scans. JPEG has no checksum: only changes that break the codes
        // or bring a marker into the data show, as these do.
        {"garbled.jpg", garbled(base, "\xff\xd4\xff\xd4\xff\xd4\xff\xd4"), false},
        {"garbled-progressive.jpg", garbled(steps, "\x13\x57\x9b\xdf\x24\x68"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = folder.file(c.name, c.bytes);
        if (c.isWhole) {
            // verifyDecodes reports by throwing, so a whole file passes when nothing is thrown.
            EXPECT_NO_THROW(ImageOps::verifyDecodes(file));
        } else {
            try {
                ImageOps::verifyDecodes(file);
                // Unlike FAIL, this doesn't leave the test, so the remaining cases still run.
                ADD_FAILURE() << "no error";
            } catch (const ToolError& error) {
                EXPECT_EQ(error.kind(), ToolError::Kind::Unreadable);
                EXPECT_EQ(error.payload(), c.name);
            }
        }
    }
}

}  // namespace
}  // namespace quarrix
