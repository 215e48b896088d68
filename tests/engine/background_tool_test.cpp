// Remove Background end to end through the real binary, on generated pictures.
#include "convert/documents/image/image_ops.h"
#include "platform/vision/foreground_mask.h"
#include "platform/vision/model_location.h"
#include "support/synthetic_subject.h"
#include "support/cli_run.h"
#include "support/sanitizers.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>


namespace quarrix {

using testing::TempFolder;
using testing::CliRun;
using testing::contains;
using testing::runCli;
using testing::shellQuoted;

namespace {

// Turns RGB triples into RGBA with alpha 255, so the source is fully opaque and transparency in a
// result was put there by the tool. The buffer length must be a multiple of three, since each step
// reads i, i + 1 and i + 2.
std::filesystem::path writePng(const std::filesystem::path& file, const testing::RgbPicture& picture) {
    std::vector<std::uint8_t> rgba;
    rgba.reserve(picture.pixels.size() / 3 * 4);
    for (std::size_t i = 0; i < picture.pixels.size(); i += 3)
        rgba.insert(rgba.end(), {picture.pixels[i], picture.pixels[i + 1], picture.pixels[i + 2], 255});
    ImageOps::write(image::Bitmap::fromRgba(picture.width, picture.height, rgba), file, ImageFormat::Png,
                    std::nullopt, nullptr);
    return file;
}

// Pixels lie row by row, four bytes each: at(160, 120) in a picture 320 wide points at byte (120 ×
// 320 + 160) × 4 = 154240. Coordinates are not range-checked, and the pointer is good only while
// the vector stays alive and unchanged.
struct Decoded {
    int width = 0;
    int height = 0;
    bool hasAlpha = false;
    std::vector<std::uint8_t> rgba;
    const std::uint8_t* at(int x, int y) const { return &rgba[(static_cast<std::size_t>(y) * width + x) * 4]; }
};

Decoded decode(const std::filesystem::path& file) {
    const auto loaded = ImageOps::load(file);
    return {loaded.image.width(), loaded.image.height(), loaded.image.hasAlpha(), loaded.image.rgba()};
}

// A grey PNG whose header claims `side` × `side` pixels and whose rows are all zeros: a few hundred
// kilobytes that decode to `side`² bytes.
std::filesystem::path writePictureBomb(const std::filesystem::path& file, std::uint32_t side) {
    std::ofstream out(file, std::ios::binary);
    // A PNG chunk is a length, a type, the data and a CRC. The length counts the data alone while
    // the CRC covers type and data, which is why those two are joined first.
    const auto chunk = [&](const char* type, const std::string& data) {
        const auto put32 = [&](std::uint32_t value) {
            const char bytes[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
            out.write(bytes, 4);
        };
        put32(static_cast<std::uint32_t>(data.size()));
        const std::string typed = type + data;
        out << typed;
        put32(static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), uInt(typed.size()))));
    };
    out << "\x89PNG\r\n\x1a\n";
    std::string header(13, '\0');
    for (int shift = 0; shift < 4; ++shift) {
        // Width fills bytes 0 to 3 and height bytes 4 to 7, highest byte first: for 20000, which
        // is 0x4E20, shift 0 writes 0x20 to bytes 3 and 7, and shift 1 writes 0x4E to bytes 2 and
        // 6.
        header[3 - shift] = header[7 - shift] = char(side >> (8 * shift));
    }
    header[8] = 8;  // 8-bit grey, no interlacing
    chunk("IHDR", header);
    z_stream stream{};
    deflateInit(&stream, Z_BEST_COMPRESSION);
    std::string row(side + 1, '\0');  // filter byte 0, then the row
    std::string compressed;
    std::vector<unsigned char> buffer(1 << 16);
    // Runs once more than there are rows: the last pass feeds no input and asks deflate to finish
    // the stream. Going row by row avoids holding 20000 × 20001 raw bytes in memory.
    for (std::uint32_t y = 0; y <= side; ++y) {
        const bool isLast = y == side;
        stream.next_in = reinterpret_cast<Bytef*>(row.data());
        stream.avail_in = isLast ? 0 : uInt(row.size());
        // A completely filled buffer may mean that more output is waiting, so deflate is called
        // again until it leaves room.
        do {
            stream.next_out = buffer.data();
            stream.avail_out = uInt(buffer.size());
            deflate(&stream, isLast ? Z_FINISH : Z_NO_FLUSH);
            compressed.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - stream.avail_out);
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    chunk("IDAT", compressed);
    chunk("IEND", "");
    return file;
}

// Has to be a macro: GTEST_SKIP returns from the function it stands in, so inside a helper it
// would leave just the helper and the test would run on.
#define SKIP_WITHOUT_MODEL()                                                                              \
    if (!vision::findModel(vision::foregroundModelFileName))                                              \
    GTEST_SKIP() << vision::foregroundModelFileName                                                       \
                 << " is not installed; run scripts/install-data/background-model.sh to test with it"

}  // namespace

TEST(BackgroundTool, CutsTheDiscOutOntoTransparencyAsPng) {
    SKIP_WITHOUT_MODEL();
    TempFolder temp;
    // The double extension checks that only the last one is taken off: disc.jpg.png becomes
    // disc.jpg-nobg.png.
    writePng(temp / "disc.jpg.png", testing::discOnNoisyBackground(320, 240));
    const CliRun run = runCli({"remove-bg", (temp / "disc.jpg.png").string()});
    ASSERT_EQ(run.status, 0) << run.out;

    const auto output = temp / "disc.jpg-nobg.png";
    ASSERT_TRUE(std::filesystem::exists(output)) << run.out;
    const auto result = decode(output);
    EXPECT_EQ(result.width, 320);
    EXPECT_EQ(result.height, 240);
    ASSERT_TRUE(result.hasAlpha);
    // The mask comes from a model, so the limits leave about 5% of 255 at either end: below 13
    // counts as cut away, above 242 as kept.
    for (auto [x, y] : {std::pair{0, 0}, {319, 0}, {0, 239}, {319, 239}}) {
        SCOPED_TRACE(::testing::Message() << "corner " << x << "," << y);
        EXPECT_LT(result.at(x, y)[3], 13);
    }
    EXPECT_GT(result.at(160, 120)[3], 242);
    // The subject keeps its own colour (a dark orange), not a fill.
    EXPECT_GT(result.at(160, 120)[0], 150);
    EXPECT_LT(result.at(160, 120)[2], 100);
}

// One run, two files: the second file's failure does not stop the first, and the crop and the
// fill apply together.
TEST(BackgroundTool, CropOntoWhiteAndAPlainWallFails) {
    SKIP_WITHOUT_MODEL();
    TempFolder temp;
    temp.folder("in");
    writePng(temp / "in/disc.png", testing::discOnNoisyBackground(400, 300));
    writePng(temp / "in/wall.png", testing::plainWall(200, 150));
    const CliRun run = runCli({"remove-bg", "--crop", "--bg", "white", (temp / "in").string()});
    EXPECT_EQ(run.status, 2) << run.out;
    EXPECT_TRUE(contains(run.out, "✗ wall.png: No subject found to cut out.\n")) << run.out;
    EXPECT_EQ(temp.entries("in"), (std::vector<std::string>{"disc-nobg.png", "disc.png", "wall.png"}));

    const auto result = decode(temp / "in/disc-nobg.png");
    const auto disc = testing::discOf(400, 300);  // radius 75: a 150-pixel box
    // With radius 75 the crop may measure 142 to 158 pixels, which leaves room for a soft mask
    // edge.
    EXPECT_NEAR(result.width, 2 * disc.radius, 8);
    EXPECT_NEAR(result.height, 2 * disc.radius, 8);
    // Flattened on white: opaque everywhere, white in the crop's corners outside the disc.
    const auto* corner = result.at(0, 0);
    // The crop's corner lies about 106 pixels from the disc's centre (75 × √2), well outside its
    // radius of 75, so the fill shows there.
    EXPECT_EQ(corner[3], 255);
    EXPECT_GT(corner[0], 240);
    EXPECT_GT(corner[1], 240);
    EXPECT_GT(corner[2], 240);
    EXPECT_EQ(result.at(result.width / 2, result.height / 2)[3], 255);
}

// 20000 × 20000 grey pixels in a file of some 400 KB, under a limit of 1.5 GB of address space:
// background removal refuses it from its header (saying the most it takes), and text
// recognition, which reads the picture grey at its size, gets through it or fails cleanly.
TEST(BackgroundTool, APictureBombEndsCleanlyWithinAMemoryLimit) {
    if (testing::isUnderAddressSanitizer) GTEST_SKIP() << "an address-space limit can't hold a sanitizer's shadow";
    TempFolder temp;
    // There is no skip for a missing model here: the size refusal is expected whether or not one
    // is installed.
    const auto bomb = writePictureBomb(temp / "bomb.png", 20000);
    ASSERT_LT(std::filesystem::file_size(bomb), 1'000'000u);
    // 1536 MiB is 1,610,612,736 bytes. The picture's 400 million pixels fit as grey, one byte
    // each, but as RGBA they would take 1.6 billion bytes and leave almost nothing for the rest of
    // the program.
    constexpr rlim_t limit = rlim_t{1536} << 20;

    const CliRun cutOut = testing::runCliWithin(limit, {"remove-bg", bomb.string()});
    EXPECT_EQ(cutOut.status, 2) << cutOut.out;
    EXPECT_TRUE(contains(cutOut.out, "✗ bomb.png: The picture is too large to cut out (20000 × 20000 pixels; the "
                                     "most is 50 megapixels).\n"))
        << cutOut.out;

    const CliRun text = testing::runCliWithin(limit, {"extract-text", bomb.string()});
    EXPECT_TRUE(text.status == 0 || text.status == 2) << text.status << ": " << text.out;
    EXPECT_TRUE(contains(text.out, "– bomb.png: No text found\n") || contains(text.out, "✗ bomb.png: "))
        << text.out;
    EXPECT_EQ(temp.entries(), std::vector<std::string>{"bomb.png"});
}

TEST(BackgroundTool, WithoutTheModelTheMessageNamesTheSetUpCommand) {
    TempFolder temp;
    writePng(temp / "disc.png", testing::discOnNoisyBackground(40, 30));
    // An existing but empty model folder, passed through the environment variable, makes the
    // lookup fail even on a machine where the model is installed.
    temp.folder("no-models");
    const CliRun run = runCli({"remove-bg", (temp / "disc.png").string()},
                              std::string(vision::modelFolderVariable) + "=" + shellQuoted((temp / "no-models").string()));
    EXPECT_EQ(run.status, 2) << run.out;
    EXPECT_TRUE(contains(run.out, "✗ disc.png: Background removal needs its segmentation model")) << run.out;
    EXPECT_TRUE(contains(run.out, "scripts/install-data/background-model.sh")) << run.out;
    EXPECT_FALSE(std::filesystem::exists(temp / "disc-nobg.png"));
}

}  // namespace quarrix
