/*
 * Runs exportSVG on small drawings written to a temporary folder and judges it by what lands on
 * disk. PNG results are loaded back through ImageOps for their size and pixels, while the PDF page
 * is measured by the pdfinfo command. Failures arrive as a MediaError whose exact text is
 * compared, whereas a cancelled job makes exportSVG return false without throwing. Each test has
 * its own folder, so they can run in any order.
 */
#include "convert/documents/svg/svg_export.h"

#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "catalog/media_error.h"
#include "convert/documents/image/image_ops.h"
#include "support/shell.h"
#include "support/temp_folder.h"

namespace quarrix::MediaOps {

namespace {

using testing::TempFolder;

// The size argument is pasted in as raw attribute text, so fractional sizes can be tested. The
// opaque rectangle fills the whole canvas, which lets a test treat a pixel that isn't opaque as
// uncovered.
std::filesystem::path drawing(const TempFolder& folder, const std::string& name, const std::string& size) {
    return folder.file(name, "<svg xmlns=\"http://www.w3.org/2000/svg\" " + size +
                                 "><rect width=\"100%\" height=\"100%\" fill=\"#208040\"/></svg>");
}

// Work that throws nothing yields a placeholder that matches no expected message, so a missing
// failure fails the comparison. Exceptions of other types pass through and fail the test
// themselves.
std::string failureText(const std::function<void()>& work) {
    try {
        work();
    } catch (const MediaError& error) {
        return error.what();
    }
    return "no MediaError";
}

}  // namespace

TEST(SvgExport, ClampsTheScaleToOneThroughEight) {
    TempFolder folder;
    const auto source = drawing(folder, "logo.svg", R"(width="10" height="5")");
    struct Case {
        std::int64_t scale;
        int width, height;
    };
    // Scales below 1 act as 1 and those above 8 act as 8: 12 gives 10 × 8 = 80 by 5 × 8 = 40.
    const Case cases[] = {{0, 10, 5}, {-3, 10, 5}, {1, 10, 5}, {2, 20, 10}, {8, 80, 40}, {12, 80, 40}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        const auto output = folder / ("out" + std::to_string(c.scale) + ".png");
        ASSERT_TRUE(exportSVG(source, output, SVGExportFormat::Png, c.scale));
        const auto picture = ImageOps::load(output).image;
        EXPECT_EQ(picture.width(), c.width);
        EXPECT_EQ(picture.height(), c.height);
    }
}

TEST(SvgExport, RoundsHalfPixelsUpAndCoversThemAll) {
    TempFolder folder;
    const auto source = drawing(folder, "odd.svg", R"(width="100.5" height="100.5")");
    ASSERT_TRUE(exportSVG(source, folder / "odd.png", SVGExportFormat::Png, 1));
    const auto picture = ImageOps::load(folder / "odd.png").image;
    // These must stop the test on a mismatch, because the pixel index below assumes 101 by 101.
    ASSERT_EQ(picture.width(), 101);
    ASSERT_EQ(picture.height(), 101);
    const auto pixels = picture.rgba();
    EXPECT_EQ(pixels[(101 * 101 - 1) * 4 + 3], 255);  // the last pixel is drawing, not margin
}

TEST(SvgExport, RefusesPngsOverTheLimitBeforeWritingAnything) {
    TempFolder folder;
    struct Case {
        const char* name;
        const char* size;
        std::int64_t scale;
    };
    // The second case would round to 16384 × 16384 = 268435456 pixels, but its unrounded area is
    // about 268442010, so the check has to use the size before rounding. In the third, 0.3 rounds
    // to a width of 0, which is refused with the same message.
    const Case cases[] = {
        {"400 million pixels", R"(width="10000" height="10000")", 2},
        {"over the limit before rounding", R"(width="16384.4" height="16384")", 1},
        {"a side that rounds to nothing", R"(width="0.3" height="9000")", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto source = drawing(folder, "big.svg", c.size);
        EXPECT_EQ(failureText([&] { exportSVG(source, folder / "big.png", SVGExportFormat::Png, c.scale); }),
                  "Couldn't write the result (the image would be too large)");
        EXPECT_FALSE(std::filesystem::exists(folder / "big.png"));
    }
}

TEST(SvgExport, ReadsOnlySvgDrawingsThatCanBeDrawn) {
    TempFolder folder;
    const std::pair<const char*, std::string> sources[] = {
        {"not SVG", "just words"},
        // A font size in the millions crashes the renderer (librsvg panics), at 1×.
        {"crashes the renderer", R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="150">)"
                                 R"(<text x="20" y="40" font-size="4194303.998">Hi</text></svg>)"},
    };
    for (const auto& [name, text] : sources) {
        const auto source = folder.file("drawing.svg", text);
        for (const auto format : {SVGExportFormat::Png, SVGExportFormat::Pdf}) {
            // The label doubles as the output's file name. It has no extension, so the format
            // comes from the argument alone.
            const std::string label = std::string(name) + (format == SVGExportFormat::Png ? " to PNG" : " to PDF");
            SCOPED_TRACE(label);
            EXPECT_EQ(failureText([&] { exportSVG(source, folder / label, format, 1); }), "Couldn't read this SVG");
        }
    }
}

TEST(SvgExport, PdfPageIsTheDrawingsSizeWhateverTheScale) {
    TempFolder folder;
    const auto source = drawing(folder, "logo.svg", R"(width="120" height="45")");
    // If the scale applied to PDFs, 5 would give a page of 600 by 225 points.
    ASSERT_TRUE(exportSVG(source, folder / "logo.pdf", SVGExportFormat::Pdf, 5));
    const std::string info = testing::commandOutput("pdfinfo " + testing::quoted(folder / "logo.pdf"));
    EXPECT_TRUE(std::regex_search(info, std::regex(R"(Page size:\s+120 x 45 pts)"))) << info;
}

TEST(SvgExport, AFullDiskIsAFailureThatSaysSo) {
    TempFolder folder;
    const auto source = drawing(folder, "logo.svg", R"(width="120" height="45")");
    // Once as the result would report success with an empty PDF: the write fails, and says why.
    EXPECT_EQ(failureText([&] { exportSVG(source, "/dev/full", SVGExportFormat::Pdf, 1); }),
              "Couldn't write the result (No space left on device)");
}

TEST(SvgExport, StopsWhenTheJobIsStopped) {
    TempFolder folder;
    const auto source = drawing(folder, "logo.svg", R"(width="10" height="5")");
    JobControl control;
    // Cancelling before the export starts keeps the outcome independent of timing.
    control.cancel();
    EXPECT_FALSE(exportSVG(source, folder / "stopped.png", SVGExportFormat::Png, 2, &control));
}

}  // namespace quarrix::MediaOps
