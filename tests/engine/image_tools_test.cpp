// The image tools end to end through the real binary, outputs checked with vipsheader and exiftool.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cmath>
#include <sstream>
#include <tuple>

#include "convert/documents/image/image_fixtures.h"
#include "support/animated_gif.h"
#include "support/multipage_tiff.h"
#include "support/temp_folder.h"

namespace quarrix {
namespace {

using namespace quarrix::testing;

struct CliRun {
    std::string out;
    int status = -1;
};

// `environment` goes before the command ("NAME=value …").
CliRun runCli(const std::vector<std::string>& arguments, const std::string& environment = {}) {
    TempFolder streams;
    std::string command = environment + " " + shellQuoted(QUARRIX_BINARY) + " --cli";
    for (const auto& argument : arguments) command += " " + shellQuoted(argument);
    command += " >" + shellQuoted(streams / "out") + " 2>&1 </dev/null";
    const int raw = std::system(command.c_str());
    return {readFile(streams / "out"), WIFEXITED(raw) ? WEXITSTATUS(raw) : -1};
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A tool's arguments with the source after them.
CliRun runOn(std::vector<std::string> arguments, const std::filesystem::path& source) {
    arguments.push_back(source.string());
    return runCli(arguments);
}

// Transparent on the left half, opaque colour on the right.
image::Bitmap halfTransparent(int width, int height) {
    return makePicture(width, height, [width](int x, int) { return x < width / 2 ? clear : Rgba{200, 40, 40, 255}; });
}

TEST(ImageTools, ConvertWritesEveryFormatAndSkipsTheSameFormat) {
    TempFolder folder;
    const auto source = folder / "picture.png";
    ImageOps::write(halfTransparent(40, 30), source, ImageFormat::Png, {}, nullptr);
    for (const char* format : {"webp", "heic", "bmp", "tiff", "gif", "jpg"}) {
        SCOPED_TRACE(format);
        const CliRun run = runCli({"convert", "--format", format, source.string()});
        EXPECT_EQ(run.status, 0) << run.out;
        const auto output = folder / ("picture." + std::string(format));
        EXPECT_EQ(headerSize(output), "40x30") << run.out;
    }
    // Formats without alpha put the transparent half on white.
    for (const char* flat : {"picture.jpg", "picture.bmp"}) {
        SCOPED_TRACE(flat);
        EXPECT_TRUE(near(pixelAt(ImageOps::load(folder / flat).image, 5, 5), white));
    }

    const auto jpeg = folder / "a.jpeg";
    ImageOps::write(halfTransparent(8, 6), jpeg, ImageFormat::Jpg, 0.8, nullptr);
    const CliRun same = runCli({"convert", "--format", "jpg", jpeg.string()});
    EXPECT_EQ(same.status, 0);
    EXPECT_TRUE(contains(same.out, "a.jpeg: Already JPG")) << same.out;
    EXPECT_FALSE(std::filesystem::exists(folder / "a.jpg"));
    // Another format next to an existing name gets a number.
    EXPECT_EQ(runCli({"convert", "--format", "png", jpeg.string()}).status, 0);
    EXPECT_EQ(runCli({"convert", "--format", "png", jpeg.string()}).status, 0);
    EXPECT_EQ(headerSize(folder / "a 2.png"), "8x6");
}

TEST(ImageTools, ResizeNamesBySizeKeepsMetadataUprightAndSkipsSmallPictures) {
    TempFolder folder;
    const auto photo = folder / "photo.jpg";
    // Stored 300 × 400, shown 400 × 300 through orientation 6.
    ImageOps::write(makePicture(300, 400, [](int x, int y) { return x < 150 && y < 200 ? red : blue; }), photo,
                    ImageFormat::Jpg, 0.95, nullptr);
    setExifTags(photo, "-Orientation#=6 -GPSLatitude=48.85 -GPSLatitudeRef=N -Make=Acme");

    const CliRun run = runCli({"resize", "--size", "192", photo.string()});
    EXPECT_EQ(run.status, 0) << run.out;
    const auto output = folder / "photo-192x144.jpg";
    EXPECT_EQ(headerSize(output), "192x144") << run.out;
    EXPECT_EQ(exifTag(output, "Orientation"), "1");
    EXPECT_NE(exifTag(output, "GPSLatitude").find("48.85"), std::string::npos);
    EXPECT_EQ(exifTag(output, "Make"), "Acme");
    // Upright: the stored top-left corner now shows top-right.
    const auto small = ImageOps::load(output).image;
    EXPECT_TRUE(near(pixelAt(small, 180, 10), red, 40));
    EXPECT_TRUE(near(pixelAt(small, 10, 10), blue, 40));

    const CliRun again = runCli({"resize", "--size", "1920", photo.string()});
    EXPECT_EQ(again.status, 0);
    EXPECT_TRUE(contains(again.out, "photo.jpg: Already the requested size or smaller")) << again.out;
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"photo-192x144.jpg", "photo.jpg"}));
}

TEST(ImageTools, RotateGrayscaleAndTheirNames) {
    TempFolder folder;
    const auto strip = folder / "strip.png";
    // 300 × 100, one red pixel in the top-right corner, see-through at the bottom-left.
    ImageOps::write(makePicture(300, 100, [](int x, int y) { return x == 299 && y == 0 ? red : x == 0 && y == 99 ? clear : blue; }),
                    strip, ImageFormat::Png, {}, nullptr);

    ASSERT_EQ(runCli({"rotate", "--rotate", "left", strip.string()}).status, 0);
    const auto turned = ImageOps::load(folder / "strip-rotated.png").image;
    ASSERT_EQ(turned.width(), 100);
    ASSERT_EQ(turned.height(), 300);
    EXPECT_EQ(pixelAt(turned, 0, 0), red);  // the rightmost column became the top row

    ASSERT_EQ(runCli({"rotate", "--rotate", "flipV", strip.string()}).status, 0);
    EXPECT_EQ(pixelAt(ImageOps::load(folder / "strip-flipped.png").image, 299, 99), red);

    ASSERT_EQ(runCli({"grayscale", strip.string()}).status, 0);
    const auto grey = folder / "strip-bw.png";
    EXPECT_EQ(headerSize(grey), "300x100");
    const auto greyPicture = ImageOps::load(grey).image;
    EXPECT_TRUE(greyPicture.hasAlpha());
    EXPECT_EQ(pixelAt(greyPicture, 0, 99)[3], 0);
    const Rgba corner = pixelAt(greyPicture, 299, 0);
    EXPECT_EQ(corner[0], corner[1]);
    EXPECT_EQ(corner[1], corner[2]);
}

TEST(ImageTools, AnimationsKeepEveryFrameAndItsTiming) {
    TempFolder folder;
    // 8 × 6, three frames: the top half red, green, then blue; the bottom half white.
    const auto source = writeAnimatedGif(folder / "anim.gif", 8, 6, {10, 20, 30}, [](int frame, int, int y) {
        return y < 3 ? static_cast<GifColour>(frame) : GifWhite;
    });
    struct Case {
        std::vector<std::string> arguments;
        const char* output;
        int width, height;
    };
    const Case cases[] = {
        {{"rotate", "--rotate", "right"}, "anim-rotated.gif", 6, 8},
        {{"rotate", "--rotate", "flipV"}, "anim-flipped.gif", 8, 6},
        {{"grayscale"}, "anim-bw.gif", 8, 6},
        {{"resize", "--percent", "50"}, "anim-4x3.gif", 4, 3},
        {{"compress", "--format", "webp"}, "anim-compressed.webp", 8, 6},
        {{"convert", "--format", "webp"}, "anim.webp", 8, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        std::vector<std::string> arguments = c.arguments;
        arguments.push_back(source.string());
        const CliRun run = runCli(arguments);
        ASSERT_EQ(run.status, 0) << run.out;
        const auto picture = ImageOps::load(folder / c.output).image;
        EXPECT_EQ(picture.frameCount(), 3);
        EXPECT_EQ(picture.width(), c.width);
        EXPECT_EQ(picture.height(), c.height);
        EXPECT_EQ(picture.frameDelays(), (std::vector<int>{100, 200, 300}));
    }
    // Each frame turned on its own: the first frame stays first, its red half now at the bottom.
    const auto flipped = ImageOps::load(folder / "anim-flipped.gif").image;
    EXPECT_TRUE(near(pixelAt(flipped, 0, 5), red));
    EXPECT_TRUE(near(pixelAt(flipped, 0, 0), white));

    // Back from WebP to GIF, and to a format that holds one picture.
    ASSERT_EQ(runCli({"convert", "--format", "gif", (folder / "anim.webp").string()}).status, 0);
    EXPECT_EQ(ImageOps::load(folder / "anim 2.gif").image.frameCount(), 3);
    ASSERT_EQ(runCli({"convert", "--format", "png", source.string()}).status, 0);
    EXPECT_EQ(headerSize(folder / "anim.png"), "8x6");
    EXPECT_TRUE(near(pixelAt(ImageOps::load(folder / "anim.png").image, 0, 0), red));
}

// The frames of a GIF as its blocks describe them: the rectangle each one stores and whether it
// brings a colour table of its own.
struct GifFrameBlock {
    int left, top, width, height;
    bool hasOwnPalette;
};

std::vector<GifFrameBlock> gifFrameBlocks(const std::filesystem::path& file) {
    const std::string gif = readFile(file);
    const auto byte = [&gif](std::size_t at) { return at < gif.size() ? static_cast<unsigned char>(gif[at]) : 0; };
    const auto word = [&byte](std::size_t at) { return byte(at) | byte(at + 1) << 8; };
    const auto skipBlocks = [&byte](std::size_t at) {
        while (byte(at) != 0) at += byte(at) + 1u;
        return at + 1;
    };
    std::vector<GifFrameBlock> frames;
    std::size_t at = 13;
    if (byte(10) & 0x80) at += 3u * (2u << (byte(10) & 7));
    while (at < gif.size() && byte(at) != 0x3B) {
        if (byte(at) == 0x21) {
            at = skipBlocks(at + 2);
        } else if (byte(at) == 0x2C) {
            const int flags = byte(at + 9);
            frames.push_back({word(at + 1), word(at + 3), word(at + 5), word(at + 7), (flags & 0x80) != 0});
            at += 10;
            if (flags & 0x80) at += 3u * (2u << (flags & 7));
            at = skipBlocks(at + 1);
        } else {
            ADD_FAILURE() << "unexpected block at " << at;
            break;
        }
    }
    return frames;
}

TEST(ImageTools, AnimatedGifsShareOnePaletteAndStoreOnlyWhatChanged) {
    TempFolder folder;
    // 32 × 24, three frames in one shared palette: a square moving along the top, white below.
    const auto source = writeAnimatedGif(folder / "moving.gif", 32, 24, {10, 10, 10}, [](int frame, int x, int y) {
        return y < 8 && x >= frame * 8 && x < frame * 8 + 8 ? GifRed : y < 8 ? GifBlue : GifWhite;
    });
    const auto sourceBytes = std::filesystem::file_size(source);
    struct Case {
        std::vector<std::string> arguments;
        const char* output;
        bool isAtMostTheSource;
    };
    const Case cases[] = {
        {{"rotate", "--rotate", "right"}, "moving-rotated.gif", true},
        {{"rotate", "--rotate", "flipH"}, "moving-flipped.gif", true},
        {{"resize", "--percent", "50"}, "moving-16x12.gif", false},
        {{"compress", "--format", "gif"}, "moving-compressed.gif", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        std::vector<std::string> arguments = c.arguments;
        arguments.push_back(source.string());
        const CliRun run = runCli(arguments);
        ASSERT_EQ(run.status, 0) << run.out;
        const auto output = folder / c.output;
        const auto frames = gifFrameBlocks(output);
        ASSERT_EQ(frames.size(), 3u);
        const auto picture = ImageOps::load(output).image;
        for (std::size_t k = 0; k < frames.size(); ++k) {
            EXPECT_FALSE(frames[k].hasOwnPalette) << "frame " << k;
            // After the first, only the band the square moves in.
            if (k > 0) EXPECT_LT(frames[k].width * frames[k].height, picture.width() * picture.height() / 2) << k;
        }
        if (c.isAtMostTheSource) EXPECT_LE(std::filesystem::file_size(output), sourceBytes);
    }
    // What the stored rectangles add up to: the flipped third frame has its square at 8…15.
    const std::string third = commandOutput("vips getpoint " + shellQuoted(folder / "moving-flipped.gif") + "[page=2] 10 4");
    EXPECT_EQ(third.substr(0, 8), "255 0 0 ") << third;
    const std::string below = commandOutput("vips getpoint " + shellQuoted(folder / "moving-flipped.gif") + "[page=2] 4 20");
    EXPECT_EQ(below.substr(0, 12), "255 255 255 ") << below;
}

TEST(ImageTools, AnimatedGifTransparencyHoldsInEveryFrame) {
    TempFolder folder;
    // 8 × 6, white see-through: a red bar on the left, then a green one on the right, then none.
    const auto source = writeAnimatedGif(
        folder / "bars.gif", 8, 6, {10, 10, 10},
        [](int frame, int x, int) {
            if (frame == 0 && x < 3) return GifRed;
            if (frame == 1 && x >= 5) return GifGreen;
            return GifWhite;
        },
        GifWhite);
    const CliRun run = runCli({"rotate", "--rotate", "flipV", source.string()});
    ASSERT_EQ(run.status, 0) << run.out;
    const auto output = shellQuoted(folder / "bars-flipped.gif");
    struct Probe {
        int page, x;
        const char* expected;  // RGBA as vips prints it
    };
    const Probe probes[] = {
        {0, 1, "255 0 0 255"}, {0, 6, "0 0 0 0"},  // the red bar, nothing beside it
        {1, 1, "0 0 0 0"},     {1, 6, "0 255 0 255"},  // the red bar gone again, the green one there
        {2, 1, "0 0 0 0"},     {2, 6, "0 0 0 0"},  // an empty frame
    };
    for (const Probe& probe : probes) {
        SCOPED_TRACE(probe.page * 10 + probe.x);
        const std::string pixel = commandOutput("vips getpoint " + output + "[page=" + std::to_string(probe.page) +
                                                "] " + std::to_string(probe.x) + " 2");
        if (std::string(probe.expected).ends_with(" 0 0 0")) {
            EXPECT_TRUE(pixel.ends_with(" 0")) << pixel;  // see-through, whatever colour it holds
        } else {
            EXPECT_EQ(pixel, probe.expected);
        }
    }
}

TEST(ImageTools, AnimationsSavedAsSinglePicturesSaySo) {
    TempFolder folder;
    const auto source = writeAnimatedGif(folder / "spin.gif", 8, 6, {10, 10},
                                         [](int frame, int, int) { return static_cast<GifColour>(frame); });
    struct Case {
        std::vector<std::string> arguments;
        const char* line;
    };
    const Case cases[] = {
        {{"compress", "--format", "jpg"}, "First frame only: JPEG holds no animation"},
        {{"convert", "--format", "png"}, "First frame only: PNG holds no animation"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::vector<std::string> arguments = c.arguments;
        arguments.push_back(source.string());
        const CliRun run = runCli(arguments);
        EXPECT_EQ(run.status, 0);
        EXPECT_TRUE(contains(run.out, c.line)) << run.out;
    }
    // Formats that hold the animation say nothing of the kind.
    const CliRun kept = runCli({"compress", "--format", "gif", source.string()});
    EXPECT_FALSE(contains(kept.out, "First frame")) << kept.out;
}

// The pages of a TIFF as vips reads them: how many, and "R G B" at the top-left of each.
std::vector<std::string> tiffPageColours(const std::filesystem::path& file) {
    const int pages = std::atoi(commandOutput("vipsheader -f n-pages " + shellQuoted(file)).c_str());
    std::vector<std::string> colours;
    for (int page = 0; page < pages; ++page)
        colours.push_back(commandOutput("vips getpoint " + shellQuoted(file.string() + "[page=" + std::to_string(page) + "]") + " 0 0"));
    return colours;
}

int pdfPageCount(const std::filesystem::path& file) {
    return std::atoi(commandOutput("qpdf --show-npages " + shellQuoted(file)).c_str());
}

TEST(ImageTools, MultiPageTiffsKeepEveryPageOrSaySo) {
    TempFolder folder;
    // Three pages of 8 × 6: red, green, blue.
    const auto source = writeMultipageTiff(folder / "doc.tif", {{8, 6, {255, 0, 0}}, {8, 6, {0, 255, 0}}, {8, 6, {0, 0, 255}}});
    const std::vector<std::string> rgb = {"255 0 0", "0 255 0", "0 0 255"};
    struct Case {
        std::vector<std::string> arguments;
        const char* output;
        const char* size;
        std::vector<std::string> pages;  // each page's colour, in order; empty for the note's cases
        const char* note;                // in the result line; empty for none
    };
    const Case cases[] = {
        {{"rotate", "--rotate", "right"}, "doc-rotated.tiff", "6x8", rgb, ""},
        {{"rotate", "--rotate", "flipV"}, "doc-flipped.tiff", "8x6", rgb, ""},
        {{"grayscale"}, "doc-bw.tiff", "8x6", {}, ""},
        {{"resize", "--percent", "50"}, "doc-4x3.tiff", "4x3", rgb, ""},
        {{"strip-metadata"}, "doc-clean.tif", "8x6", rgb, ""},
        {{"compress", "--format", "tiff"}, "doc-compressed.tiff", "8x6", rgb, ""},
        {{"compress"}, "doc-compressed.jpg", "8x6", {}, "First page only: JPEG holds one page"},
        {{"convert", "--format", "png"}, "doc.png", "8x6", {}, "First page only: PNG holds one page"},
        {{"convert", "--format", "gif"}, "doc.gif", "8x6", {}, "First page only: GIF holds one page"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        const CliRun run = runOn(c.arguments, source);
        ASSERT_EQ(run.status, 0) << run.out;
        EXPECT_TRUE(contains(run.out, "✓ doc.tif")) << run.out;
        EXPECT_EQ(headerSize(folder / c.output), c.size);
        if (*c.note) {
            EXPECT_TRUE(contains(run.out, c.note)) << run.out;
            EXPECT_TRUE(near(pixelAt(ImageOps::load(folder / c.output).image, 0, 0), red));
        } else {
            EXPECT_FALSE(contains(run.out, "First ")) << run.out;
            const auto colours = tiffPageColours(folder / c.output);
            if (!c.pages.empty()) EXPECT_EQ(colours, c.pages);
        }
    }
    // Grey pages, each its own shade: the pages were not mixed up.
    const auto greys = tiffPageColours(folder / "doc-bw.tiff");
    ASSERT_EQ(greys.size(), 3u);
    EXPECT_TRUE(greys[0] != greys[1] && greys[1] != greys[2] && greys[0] != greys[2]);
    // One PDF page for each page, in order.
    const CliRun pdf = runCli({"images-to-pdf", source.string()});
    ASSERT_EQ(pdf.status, 0) << pdf.out;
    EXPECT_EQ(pdfPageCount(folder / "doc.pdf"), 3);
}

TEST(ImageTools, TiffPagesOfOtherSizesGoToPdfButNotIntoOnePicture) {
    TempFolder folder;
    const auto source = writeMultipageTiff(folder / "scan.tif", {{8, 6, {255, 0, 0}}, {4, 4, {0, 255, 0}}, {6, 8, {0, 0, 255}}});
    const CliRun rotated = runCli({"rotate", "--rotate", "right", source.string()});
    ASSERT_EQ(rotated.status, 0) << rotated.out;
    EXPECT_TRUE(contains(rotated.out, "First page only: its pages differ in size")) << rotated.out;
    EXPECT_EQ(tiffPageColours(folder / "scan-rotated.tiff"), std::vector<std::string>{"255 0 0"});

    const CliRun pdf = runCli({"images-to-pdf", source.string()});
    ASSERT_EQ(pdf.status, 0) << pdf.out;
    EXPECT_EQ(pdfPageCount(folder / "scan.pdf"), 3);
    // The last page is the portrait one.
    const std::string sizes = commandOutput("pdfinfo -f 3 -l 3 " + shellQuoted(folder / "scan.pdf") + " | grep 'Page *3 size'");
    std::istringstream words(sizes.substr(sizes.find(':') + 1));
    double width = 0, height = 0;
    std::string times;
    words >> width >> times >> height;
    EXPECT_LT(width, height) << sizes;
}

TEST(ImageTools, AnimatedPngsSayTheyKeepTheFirstFrame) {
    TempFolder folder;
    const auto source = folder / "spin.png";
    commandOutput("ffmpeg -nostdin -v error -f lavfi -i testsrc=size=16x12:rate=10 -frames:v 8 -plays 0 -f apng " +
                  shellQuoted(source));
    ASSERT_TRUE(contains(readFile(source), "acTL"));
    struct Case {
        std::vector<std::string> arguments;
        const char* output;
        const char* size;
    };
    const Case cases[] = {
        {{"rotate", "--rotate", "left"}, "spin-rotated.png", "12x16"},
        {{"grayscale"}, "spin-bw.png", "16x12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        const CliRun run = runOn(c.arguments, source);
        ASSERT_EQ(run.status, 0) << run.out;
        EXPECT_TRUE(contains(run.out, "First frame only: the animation of a PNG can’t be kept")) << run.out;
        EXPECT_EQ(headerSize(folder / c.output), c.size);
    }
    // Metadata removal copies the file's chunks, the animation's among them.
    const CliRun clean = runCli({"strip-metadata", source.string()});
    ASSERT_EQ(clean.status, 0) << clean.out;
    EXPECT_FALSE(contains(clean.out, "First ")) << clean.out;
    EXPECT_TRUE(contains(readFile(folder / "spin-clean.png"), "fdAT"));
}

TEST(ImageTools, CompressSaysWhenTransparencyIsFilledWithWhite) {
    TempFolder folder;
    const auto logo = folder / "logo.png";
    ImageOps::write(halfTransparent(8, 6), logo, ImageFormat::Png, std::nullopt, nullptr);
    const auto photo = folder / "photo.png";
    ImageOps::write(makePicture(8, 6, [](int, int) { return red; }), photo, ImageFormat::Png, std::nullopt, nullptr);
    const std::string note = "Transparency filled with white; choose PNG to keep it";
    struct Case {
        std::vector<std::string> arguments;
        std::filesystem::path source;
        bool isSaid;
    };
    const Case cases[] = {
        {{"compress"}, logo, true},
        {{"compress", "--format", "png"}, logo, false},
        {{"compress"}, photo, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source.filename().string() + " " + c.arguments.back());
        const CliRun run = runOn(c.arguments, c.source);
        ASSERT_EQ(run.status, 0) << run.out;
        EXPECT_EQ(contains(run.out, note), c.isSaid) << run.out;
    }
}

// The payload of a WebP's EXIF chunk; empty when it has none.
std::string webpExifChunk(const std::filesystem::path& file) {
    const std::string webp = readFile(file);
    for (std::size_t at = 12; at + 8 <= webp.size();) {
        const auto byte = [&webp](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(webp[i])); };
        const std::uint32_t length = byte(at + 4) | byte(at + 5) << 8 | byte(at + 6) << 16 | byte(at + 7) << 24;
        if (webp.compare(at, 4, "EXIF") == 0) return webp.substr(at + 8, length);
        at += 8 + length + (length & 1);
    }
    return {};
}

TEST(ImageTools, WebpExifHoldsTheTiffStructureAndBothFormsAreRead) {
    TempFolder folder;
    const auto source = folder / "shot.jpg";
    ImageOps::write(makePicture(8, 6, [](int, int) { return red; }), source, ImageFormat::Jpg, 0.9, nullptr);
    setExifTags(source, "-Artist=Tester");
    ASSERT_EQ(runCli({"convert", "--format", "webp", source.string()}).status, 0);
    const auto ours = folder / "shot.webp";
    EXPECT_EQ(webpExifChunk(ours).substr(0, 4), std::string("II*\0", 4));
    EXPECT_EQ(exifTag(ours, "Artist"), "Tester");
    EXPECT_EQ(commandOutput("exiftool -s3 -warning " + shellQuoted(ours)), "");

    // A WebP whose chunk starts as a JPEG's Exif segment does (what libvips writes) reads too.
    const auto prefixed = folder / "old.webp";
    commandOutput("vips copy " + shellQuoted(source) + " " + shellQuoted(prefixed));
    ASSERT_EQ(webpExifChunk(prefixed).substr(0, 6), std::string("Exif\0\0", 6));
    ASSERT_EQ(runCli({"convert", "--format", "jpg", prefixed.string()}).status, 0);
    EXPECT_EQ(exifTag(folder / "old.jpg", "Artist"), "Tester");
}

// CIE Lab (D65) of an sRGB colour given as 0…255.
std::array<double, 3> labOf(double red, double green, double blue) {
    const auto linear = [](double value) {
        value /= 255.0;
        return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    const double r = linear(red), g = linear(green), b = linear(blue);
    const double x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047;
    const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    const double z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
    const auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116.0; };
    return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

// ΔE (CIE 1976) between the pixels two files show at (x, y), as "R G B" from vips getpoint.
double colourDistance(const std::filesystem::path& one, const std::filesystem::path& other, int x, int y) {
    const auto lab = [&](const std::filesystem::path& file) {
        std::istringstream values(commandOutput("vips getpoint " + shellQuoted(file) + " " + std::to_string(x) + " " +
                                                std::to_string(y)));
        double red = 0, green = 0, blue = 0;
        values >> red >> green >> blue;
        return labOf(red, green, blue);
    };
    const auto a = lab(one), b = lab(other);
    return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

TEST(ImageTools, CmykWithoutAProfileKeepsItsColours) {
    const std::string magick = "/usr/bin/convert";
    if (!std::filesystem::exists(magick)) GTEST_SKIP() << "needs ImageMagick (apt-get install imagemagick)";
    TempFolder folder;
    // A green that a press profile would turn teal, and a warm skin tone, side by side.
    const auto rgb = folder / "colours.png";
    commandOutput(magick + " -size 16x8 xc:'rgb(80,135,100)' -size 16x8 xc:'rgb(224,172,140)' -append " +
                  shellQuoted(rgb));
    // Adobe's inverted CMYK as ImageMagick writes it, and plain CMYK as libvips writes it.
    const auto adobe = folder / "adobe.jpg";
    commandOutput(magick + " " + shellQuoted(rgb) + " -colorspace CMYK -strip -quality 95 " + shellQuoted(adobe));
    const auto plain = folder / "plain.jpg";
    commandOutput("vips copy " + shellQuoted(adobe) + " " + shellQuoted(plain) + "[Q=95,strip]");
    for (const auto& source : {adobe, plain}) {
        SCOPED_TRACE(source.filename().string());
        ASSERT_NE(commandOutput("vipsheader -f interpretation " + shellQuoted(source)).find("CMYK"), std::string::npos);
        const auto reference = folder / (source.stem().string() + "-reference.png");
        commandOutput(magick + " " + shellQuoted(source) + " -colorspace sRGB " + shellQuoted(reference));
        const CliRun run = runCli({"convert", "--format", "png", source.string()});
        ASSERT_EQ(run.status, 0) << run.out;
        const auto output = folder / (source.stem().string() + ".png");
        for (const int y : {3, 12}) EXPECT_LT(colourDistance(output, reference, 8, y), 2.0) << "row " << y;
    }
}

TEST(ImageTools, StripMetadataKeepsOrientationAndScanData) {
    TempFolder folder;
    const auto photo = folder / "IMG.JPG";
    ImageOps::write(makePicture(48, 32, [](int x, int y) { return Rgba{std::uint8_t(x * 5), std::uint8_t(y * 7), 60, 255}; }),
                    photo, ImageFormat::Jpg, 0.9, nullptr);
    setExifTags(photo, "-Orientation#=8 -GPSLatitude=48.85 -GPSLatitudeRef=N -Make=Acme");

    const CliRun run = runCli({"strip-metadata", photo.string()});
    EXPECT_EQ(run.status, 0) << run.out;
    const auto clean = folder / "IMG-clean.JPG";
    EXPECT_EQ(exifTag(clean, "Orientation"), "8");
    EXPECT_EQ(exifTag(clean, "GPSLatitude"), "");
    EXPECT_EQ(exifTag(clean, "Make"), "");
    const auto scan = [](const std::filesystem::path& file) {
        const std::string bytes = readFile(file);
        return bytes.substr(std::min(bytes.size(), bytes.find("\xFF\xDA")));
    };
    EXPECT_EQ(scan(clean), scan(photo));

    const auto heif = folder / "photo.heif";
    ImageOps::write(makePicture(8, 8, [](int, int) { return red; }), heif, ImageFormat::Heic, 0.9, nullptr);
    const CliRun refused = runCli({"strip-metadata", heif.string()});
    EXPECT_EQ(refused.status, 2);
    EXPECT_TRUE(contains(refused.out, "Can’t remove the details from HEIF files without converting them. Convert it "
                                      "to JPG or PNG first."))
        << refused.out;
    EXPECT_FALSE(std::filesystem::exists(folder / "photo-clean.heif"));
}

// Compress writes its JPEGs with tables made for the picture: jpegtran's optimisation of the
// same file finds nothing left to gain.
TEST(ImageTools, CompressedJpegsNeedNoFurtherOptimising) {
    TempFolder folder;
    for (const auto& [name, width, height] : {std::tuple{"photo.png", 640, 480}, std::tuple{"icon.png", 40, 30}}) {
        SCOPED_TRACE(name);
        const auto source = folder / name;
        ImageOps::write(makePicture(width, height, [](int x, int y) {
                            return Rgba{std::uint8_t((x * x + y * 3) % 256), std::uint8_t((x ^ y) & 0xFF),
                                        std::uint8_t((x * y) % 200), 255};
                        }),
                        source, ImageFormat::Png, {}, nullptr);
        const CliRun run = runCli({"compress", "--format", "jpg", source.string()});
        ASSERT_EQ(run.status, 0) << run.out;
        const auto output = folder / (std::filesystem::path(name).stem().string() + "-compressed.jpg");
        const auto optimised = folder / "optimised.jpg";
        ASSERT_EQ(std::system(("jpegtran -optimize -copy all -outfile " + shellQuoted(optimised) + " " +
                               shellQuoted(output))
                                  .c_str()),
                  0);
        EXPECT_LE(readFile(output).size(), readFile(optimised).size() * 101 / 100);
    }
}

TEST(ImageTools, DamagedPicturesFailWithTheUnreadableMessage) {
    TempFolder folder;
    const auto fake = folder.file("fake.png", "not a picture at all");
    const CliRun run = runCli({"compress", fake.string()});
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(contains(run.out, "Couldn’t read “fake.png”.")) << run.out;
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"fake.png"}));
}

// Pixels are decoded lazily, so a truncated file may open and fail only in a later step (turning,
// resizing, encoding, handing pixels to recognition): whatever the step and the tool, such a file
// is unreadable, never "too large" or "couldn’t save", and the decoder's own words stay out.
TEST(ImageTools, TruncatedPicturesAreUnreadableInEveryTool) {
    TempFolder folder;
    const auto sources = folder / "sources";
    const auto damaged = folder / "damaged";
    std::filesystem::create_directories(sources);
    std::filesystem::create_directories(damaged);
    // Noise does not compress, so cutting the file cuts into the pixel data.
    const auto noise = makePicture(160, 120, [](int x, int y) {
        const auto value = static_cast<std::uint8_t>((x * 7919 + y * 104729 + x * y * 31) % 251);
        return Rgba{value, static_cast<std::uint8_t>(255 - value), static_cast<std::uint8_t>(value * 3), 255};
    });
    const std::vector<std::pair<std::string, ImageFormat>> formats = {
        {"jpg", ImageFormat::Jpg}, {"png", ImageFormat::Png},  {"webp", ImageFormat::Webp}, {"tif", ImageFormat::Tiff},
        {"gif", ImageFormat::Gif}, {"heic", ImageFormat::Heic}, {"bmp", ImageFormat::Bmp}};
    std::vector<std::string> names;
    for (const auto& [extension, format] : formats) {
        const auto whole = sources / ("whole." + extension);
        ImageOps::write(noise, whole, format, 0.9, nullptr);
        const std::string bytes = readFile(whole);
        names.push_back("cut." + extension);
        folder.file("damaged/" + names.back(), bytes.substr(0, bytes.size() * 6 / 10));
    }
    // An animation damaged in a later frame: its first frame decodes, so the damage shows only
    // once an encoder pulls the later frames' rows, and was then reported as a failed save.
    const auto animation = sources / "frames.gif";
    commandOutput("ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=64x48:rate=10 -t 1 " + shellQuoted(animation));
    std::string frames = readFile(animation);
    ASSERT_GT(frames.size(), 1000u);
    const std::string garbage("\xff\x00\xff\x00\xde\xad\xbe\xef\xff\x00\xff\x00\xde\xad\xbe\xef", 16);
    frames.replace(frames.size() / 2, garbage.size(), garbage);
    names.push_back("frames.gif");
    folder.file("damaged/frames.gif", frames);

    const std::vector<std::vector<std::string>> tools = {
        {"convert", "--format", "tiff"}, {"resize", "--size", "50"}, {"compress"}, {"rotate", "--rotate", "left"},
        {"grayscale"}, {"strip-metadata"}, {"extract-text"}, {"remove-bg"}, {"convert", "--format", "png"},
        {"compress", "--format", "gif"}};
    for (const auto& tool : tools) {
        SCOPED_TRACE(tool.front());
        const auto out = folder / ("out-" + tool.front() + "-" + tool.back());
        std::vector<std::string> arguments = tool;
        arguments.insert(arguments.end(), {"--out", out.string(), damaged.string()});
        // Turning a cut JPEG or PNG said the result would be too large, and recognition showed
        // the decoder's words.
        const CliRun run = runCli(arguments);
        for (const auto& name : names) {
            SCOPED_TRACE(name);
            const bool isUnreadable = contains(run.out, "✗ " + name + ": Couldn’t read “" + name + "”.");
            // Metadata removal too: a lossless copy of a cut picture is just as cut. "convert"
            // skips the file already in the chosen format.
            const bool isSkipped = contains(run.out, "– " + name + ": Already");
            EXPECT_TRUE(isUnreadable || isSkipped) << run.out;
        }
        EXPECT_FALSE(contains(run.out, "too large") || contains(run.out, "Couldn’t save")) << run.out;
        for (const char* libraryWords : {"vips", "libpng", "TIFFFill", "Read error", "Premature", "gifload", "heif"})
            EXPECT_FALSE(contains(run.out, libraryWords)) << run.out;
    }
    // The decoder's words go to the debug log, on standard error, when it is turned on.
    const auto log = folder / "debug.log";
    const std::string command = "QUARRIX_DEBUG=1 " + shellQuoted(QUARRIX_BINARY) + " --cli rotate --out " +
                                shellQuoted(folder / "logged") + " " + shellQuoted(damaged / "cut.png") +
                                " >/dev/null 2>" + shellQuoted(log) + " </dev/null";
    ASSERT_NE(std::system(command.c_str()), -1);
    EXPECT_TRUE(contains(readFile(log), "quarrix debug (image): ")) << readFile(log);
}

// A picture of more than 100 MB decoded goes through a file of libvips' own in the temporary
// folder; when its data turns out damaged, two workers may start that decode and one file was
// left behind by every run.
TEST(ImageTools, ADamagedLargePictureLeavesNothingInTheTemporaryFolder) {
    TempFolder folder;
    const auto temporary = folder.folder("tmp");
    const auto picture = folder / "large.webp";
    commandOutput("vips black " + shellQuoted(picture.string() + "[lossless]") + " 6000 6000");
    std::string bytes = readFile(picture);
    ASSERT_GT(bytes.size(), 1000u);
    bytes.replace(bytes.size() / 2, 16, "\xff\x00\xff\x00\xde\xad\xbe\xef\xff\x00\xff\x00\xde\xad\xbe\xef", 16);
    folder.file("large.webp", bytes);
    const CliRun run =
        runCli({"grayscale", "--out", (folder / "out").string(), picture.string()}, "TMPDIR=" + shellQuoted(temporary));
    EXPECT_EQ(run.status, 2) << run.out;
    EXPECT_TRUE(contains(run.out, "✗ large.webp: Couldn’t read “large.webp”.")) << run.out;
    EXPECT_TRUE(folder.entries("tmp").empty());
}

}  // namespace
}  // namespace quarrix
