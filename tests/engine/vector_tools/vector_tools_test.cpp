// Raster to Vector and SVG to PNG / PDF end to end through the real binary.
#include <gtest/gtest.h>

#include <regex>

#include "convert/documents/image/image_ops.h"
#include "support/cli_run.h"
#include "support/temp_folder.h"

namespace quarrix {

namespace {

using testing::CliRun;
using testing::contains;
using testing::runCli;
using testing::TempFolder;

// A red square on white, with a blue bar: three flat colours.
std::filesystem::path writeLogo(const std::filesystem::path& file) {
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 80; ++x) {
            // The ranges are half-open: the square covers columns and rows 10 to 39, the bar
            // columns 5 to 74 in rows 48 to 53. They don't overlap, so the order of the tests
            // below doesn't affect the colours.
            const bool isSquare = x >= 10 && x < 40 && y >= 10 && y < 40;
            const bool isBar = y >= 48 && y < 54 && x >= 5 && x < 75;
            // Pixels are appended row by row as four bytes each with full alpha, giving 80 * 60 *
            // 4 = 19200 bytes, the amount the bitmap's size calls for.
            rgba.insert(rgba.end(), {std::uint8_t(isSquare ? 220 : isBar ? 20 : 255),
                                     std::uint8_t(isSquare ? 30 : isBar ? 40 : 255),
                                     std::uint8_t(isSquare ? 30 : isBar ? 200 : 255), 255});
        }
    ImageOps::write(image::Bitmap::fromRgba(80, 60, rgba), file, ImageFormat::Png, std::nullopt, nullptr);
    return file;
}

// Directory iteration has no fixed order, so the names are sorted before tests compare them with a
// literal list. Only direct children are listed, and a subfolder would count as an entry too.
std::vector<std::string> entries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(VectorizeTool, WritesTheSameSvgBesideThePictureEveryTime) {
    TempFolder folder;
    const auto source = writeLogo(folder / "logo.png");
    ASSERT_EQ(runCli({"vectorize", "--colors", "4", source.string()}).status, 0);
    // The same command runs again with logo.svg already there, so it has to choose a free name
    // instead of overwriting the first result.
    const CliRun again = runCli({"vectorize", "--colors", "4", source.string()});
    ASSERT_EQ(again.status, 0) << again.out;
    // The numbered file sorts first because a space comes before a dot.
    EXPECT_EQ(entries(folder.path()), (std::vector<std::string>{"logo 2.svg", "logo.png", "logo.svg"}));
    const std::string svg = testing::readFile(folder / "logo.svg");
    // Searching backwards from position 0 can only match at the start, which makes this a prefix
    // check: the SVG keeps the picture's 80 by 60 size.
    EXPECT_EQ(svg.rfind(R"(<svg xmlns="http://www.w3.org/2000/svg" width="80" height="60" viewBox="0 0 80 60">)", 0), 0u);
    // The white background is dropped: the square and the bar remain.
    EXPECT_EQ(std::count(svg.begin(), svg.end(), '\n'), 4);
    // Equal text from both runs shows that tracing the same pixels with the same options is
    // repeatable.
    EXPECT_EQ(testing::readFile(folder / "logo 2.svg"), svg);
}

TEST(VectorizeTool, FailsOnATransparentPictureAndWritesNothing) {
    TempFolder folder;
    // 800 zero bytes make each of the 200 pixels fully transparent, since alpha is the fourth
    // byte.
    const std::vector<std::uint8_t> clear(20 * 10 * 4, 0);
    ImageOps::write(image::Bitmap::fromRgba(20, 10, clear), folder / "empty.png", ImageFormat::Png, std::nullopt,
                    nullptr);
    const CliRun run = runCli({"vectorize", (folder / "empty.png").string()});
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(contains(run.out, "✗ empty.png: Nothing to trace: the image is empty or fully transparent")) << run.out;
    // The source is the sole entry left, so the failed run leaves neither an empty SVG nor a
    // temporary file in the folder.
    EXPECT_EQ(entries(folder.path()), std::vector<std::string>{"empty.png"});
}

TEST(ExportSvgTool, NamesPngsAfterTheScaleUsed) {
    struct Case {
        const char* name;
        std::vector<std::string> options;
        const char* output;
        int width, height;  // 0 for a PDF
    };
    // The drawing is 24 by 16, so the expected size is that times the scale after limiting it to 1
    // to 4: 12 becomes 4 and gives 96 by 64. The name gets an @ suffix for scales other than 1,
    // and a PDF gets none.
    const Case cases[] = {
        {"default scale 2", {}, "logo@2x.png", 48, 32},
        {"scale 1", {"--scale", "1"}, "logo.png", 24, 16},
        {"scale 0 acts as 1", {"--scale", "0"}, "logo.png", 24, 16},
        // The options offer 1…4; the engine itself would go to 8.
        {"scale 12 acts as 4", {"--scale", "12"}, "logo@4x.png", 96, 64},
        {"PDF ignores the scale", {"--svg-format", "pdf", "--scale", "3"}, "logo.pdf", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case matters because scale 1 and scale 0 both expect logo.png; in
        // a shared folder the earlier file could pass for the later result.
        TempFolder folder;
        const auto source = folder.file("logo.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="16">)"
                                                    R"(<circle cx="12" cy="8" r="6" fill="#c03030"/></svg>)");
        std::vector<std::string> arguments{"export-svg"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        arguments.push_back(source.string());
        const CliRun run = runCli(arguments);
        ASSERT_EQ(run.status, 0) << run.out;
        ASSERT_TRUE(std::filesystem::exists(folder / c.output)) << run.out;
        // A PDF has no pixel size to load, so its page size is read with pdfinfo instead. With
        // scale 3 applied the page would be 72 by 48 points, so 24 by 16 shows the option had no
        // effect.
        if (c.width == 0) {
            const std::string info = testing::commandOutput("pdfinfo " + testing::quoted(folder / c.output));
            EXPECT_TRUE(std::regex_search(info, std::regex(R"(Page size:\s+24 x 16 pts)"))) << info;
            continue;
        }
        const auto picture = ImageOps::load(folder / c.output).image;
        EXPECT_EQ(picture.width(), c.width);
        EXPECT_EQ(picture.height(), c.height);
    }
}

TEST(ExportSvgTool, ExportsADrawingWiderThanOneSurface) {
    TempFolder folder;
    const auto source =
        folder.file("banner.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="40000" height="100">)"
                                  R"(<rect x="20000" width="20000" height="100" fill="#0000ff"/></svg>)");
    const CliRun run = runCli({"export-svg", "--scale", "1", source.string()});
    ASSERT_EQ(run.status, 0) << run.out;
    const auto picture = ImageOps::load(folder / "banner.png").image;
    // These two must stop the test on failure, because the lookups below index the pixel buffer
    // using this width and height.
    ASSERT_EQ(picture.width(), 40000);
    ASSERT_EQ(picture.height(), 100);
    const auto pixels = picture.rgba();
    // Rows are stored one after another at four bytes a pixel, alpha last: (20000, 50) reads byte
    // (50 * 40000 + 20000) * 4 + 3 = 8080003.
    const auto alphaAt = [&](int x, int y) { return pixels[(static_cast<std::size_t>(y) * 40000 + x) * 4 + 3]; };
    // The rectangle starts at x = 20000 and nothing is painted left of it, so alpha jumps from 0
    // to 255 between these neighbours. The later points check that the fill continues to the last
    // column and the last row.
    EXPECT_EQ(alphaAt(19999, 50), 0);
    EXPECT_EQ(alphaAt(20000, 50), 255);
    EXPECT_EQ(alphaAt(32767, 99), 255);
    EXPECT_EQ(alphaAt(39999, 0), 255);
}

// A drawing that crashes the renderer (librsvg panics on a font size in the millions) fails
// alone: the drawings before and after it are exported, to PNG and to PDF alike, and the run ends
// with status 2.
TEST(ExportSvgTool, ADrawingThatCrashesTheRendererFailsAloneAndTheRestAreDone) {
    const std::string good = R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="16">)"
                             R"(<circle cx="12" cy="8" r="6" fill="#c03030"/></svg>)";
    const std::string crashing = R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="150">)"
                                 R"(<text x="20" y="40" font-size="4194303.998">Hi</text></svg>)";
    for (const std::string format : {"png", "pdf"}) {
        SCOPED_TRACE(format);
        TempFolder folder;
        // The names put the crashing b.svg between good drawings, with two after it, so the run
        // must recover and keep going rather than merely finish the next file.
        for (const char* name : {"a.svg", "c.svg", "d.svg"}) folder.file(std::string("drawings/") + name, good);
        folder.file("drawings/b.svg", crashing);
        // The whole folder goes into one run, and scale 1 keeps the PNG names free of an @ suffix,
        // so one expected list serves both formats.
        const CliRun run = runCli({"export-svg", "--svg-format", format, "--scale", "1", (folder / "drawings").string()});
        EXPECT_EQ(run.status, 2) << run.out;
        // The path after the arrow may vary but can't run past its line. The joined pattern must
        // match the entire output, so a missing line, an extra one or a different order fails.
        const std::string done = " → [^\n]*\." + format + "\n";
        EXPECT_TRUE(std::regex_match(run.out, std::regex("✓ a\\.svg" + done + "✗ b\\.svg: Couldn't read this SVG\n"
                                                         "✓ c\\.svg" + done + "✓ d\\.svg" + done +
                                                         "Finished in [^\n]*\n")))
            << run.out;
        // b.svg has no exported partner, while each good drawing has one beside it; both png and
        // pdf sort before svg, so the list is in order for either format.
        EXPECT_EQ(entries(folder / "drawings"), (std::vector<std::string>{"a." + format, "a.svg", "b.svg", "c." + format,
                                                                          "c.svg", "d." + format, "d.svg"}));
    }
}

}  // namespace quarrix
