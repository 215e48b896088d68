/*
 * Writes pictures with ImageOps::write and checks the files: each format read back, quality
 * outside its range, PNG compression on several cores, and failed writes. Most results are
 * compared through ImageOps::load or byte by byte. For PNG, pngParts() takes the file apart and
 * inflates it, because the same picture may be compressed and split into chunks differently and
 * still be equal. Failures must name the output file and leave nothing at its path.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <array>
#include <optional>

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
    // Compares the whole list, order included, so a missing encoder fails here and isn't just
    // skipped by the loop below.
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
        // The tolerance of 40 leaves room for the loss in formats such as JPEG; the point lies
        // well inside the red half.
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
        // Two formats whose encoders take a quality setting.
        for (ImageFormat format : {ImageFormat::Jpg, ImageFormat::Webp}) {
            const std::string extension(fileExtension(format));
            const auto given = folder / (std::string(c.name) + "-given." + extension);
            const auto clamped = folder / (std::string(c.name) + "-clamped." + extension);
            ImageOps::write(picture, given, format, c.given, nullptr);
            ImageOps::write(picture, clamped, format, c.clamped, nullptr);
            // Quality 7 must give the very bytes of quality 1, and -3 those of 0.
            EXPECT_EQ(readFile(given), readFile(clamped));
        }
    }
}

// A PNG taken apart: its chunks other than the pixel data in order, and the pixel data
// inflated. Empty when a chunk's CRC or the zlib stream's checksum is wrong.
struct PngParts {
    // Each entry starts with the four letters of its type, so a comparison covers types, contents
    // and order.
    std::vector<std::string> otherChunks;
    // The inflated bytes as PNG stores them, with the filter byte in front of each row.
    std::string rows;
};

std::optional<PngParts> pngParts(const std::string& png) {
    PngParts parts;
    std::string deflated;
    const auto number = [&](std::size_t at) {
        // Each byte goes through uint8_t first: where char is signed, a byte from 0x80 up would
        // turn negative and spoil the upper bits.
        return std::uint32_t(std::uint8_t(png[at])) << 24 | std::uint32_t(std::uint8_t(png[at + 1])) << 16 |
               std::uint32_t(std::uint8_t(png[at + 2])) << 8 | std::uint32_t(std::uint8_t(png[at + 3]));
    };
    // Starts behind the 8-byte signature. A chunk has 12 bytes besides its data: length, type and
    // CRC.
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::size_t length = number(at);
        // Checked before anything is read at that length. A header chunk with 13 bytes of data
        // needs 8 + 12 + 13 = 33 bytes of file, and the next chunk starts at 33.
        if (at + 12 + length > png.size()) return std::nullopt;
        // The type stays in front of the data because the CRC covers both.
        const std::string body = png.substr(at + 4, 4 + length);
        if (crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size())) != number(at + 8 + length))
            return std::nullopt;
        // PNG treats the data of all IDAT chunks as one zlib stream, so joining them makes the
        // places where it was split irrelevant.
        if (body.starts_with("IDAT")) deflated += body.substr(4);
        else parts.otherChunks.push_back(body);
        at += 12 + length;
    }
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return std::nullopt;
    stream.next_in = reinterpret_cast<Bytef*>(deflated.data());
    stream.avail_in = uInt(deflated.size());
    int status = Z_OK;
    std::array<char, 1 << 16> buffer{};
    // Each turn empties up to 64 KB into rows. A 333 × 201 picture in eight-bit RGBA has 201 rows
    // of 1 + 1332 bytes, 267933 in all, and needs at least five turns. A stream that is cut short
    // ends the loop with an error status.
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
        stream.avail_out = uInt(buffer.size());
        status = inflate(&stream, Z_NO_FLUSH);
        parts.rows.append(buffer.data(), buffer.size() - stream.avail_out);
    }
    // Released before the result is judged, so both ways out free the zlib state.
    inflateEnd(&stream);
    // The stream end is reported only after the checksum matched. Input left over would mean extra
    // bytes behind the stream.
    if (status != Z_STREAM_END || stream.avail_in != 0) return std::nullopt;
    return parts;
}

// Compressed in strips on several cores, a PNG holds exactly the rows and chunks it holds when
// compressed on one: strips of uneven height, a picture too short to split, with and without
// alpha, in colour and in grey.
TEST(ImageWriting, APngCompressedOnSeveralCoresHoldsTheSameRows) {
    TempFolder folder;
    // Noise that compresses badly, with varying alpha in the first 50 columns and full alpha after
    // them. The factors are small enough for int: y = 200 gives about 21 million.
    const auto speckled = [](int x, int y) {
        const auto noise = std::uint8_t((x * 7919 + y * 104729) % 251);
        return Rgba{noise, std::uint8_t(x), std::uint8_t(y), std::uint8_t(x < 50 ? noise : 255)};
    };
    struct Case {
        const char* name;
        image::Bitmap picture;
    };
    const Case cases[] = {
        {"colour and alpha, uneven strips", makePicture(333, 201, speckled)},
        {"colour, flattened", ImageOps::flatten(makePicture(333, 201, speckled), {1, 1, 1, 1})},
        {"grey", ImageOps::grayscale(ImageOps::flatten(makePicture(97, 130, speckled), {0, 0, 0, 1}))},
        {"grey and alpha", ImageOps::grayscale(makePicture(97, 130, speckled))},
        {"one strip", makePicture(40, 30, speckled)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto oneCore = folder / (std::string(c.name) + "-1.png");
        const auto fourCores = folder / (std::string(c.name) + "-4.png");
        ImageOps::write(c.picture, oneCore, ImageFormat::Png, std::nullopt, nullptr);
        // The same call with 4 cores; the picture, format and missing quality must stay the same,
        // or the comparison would prove nothing.
        ImageOps::write(c.picture, fourCores, ImageFormat::Png, std::nullopt, nullptr, 4);
        const auto expected = pngParts(readFile(oneCore));
        const auto actual = pngParts(readFile(fourCores));
        // Both files must be sound PNGs before their parts are used.
        ASSERT_TRUE(expected && actual);
        EXPECT_EQ(actual->otherChunks, expected->otherChunks);
        // Compared inside EXPECT_TRUE so that a failure prints two sizes, not hundreds of
        // kilobytes of rows.
        EXPECT_TRUE(actual->rows == expected->rows) << actual->rows.size() << " bytes of rows, not " << expected->rows.size();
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
            // The payload is the bare file name, such as "out.png", without the folder.
            EXPECT_EQ(error.payload(), c.destination.filename().string());
        }
        // An encoder that gives up must not leave an empty or half-written file.
        EXPECT_FALSE(std::filesystem::exists(c.destination));
    }
}

}  // namespace
}  // namespace quarrix
