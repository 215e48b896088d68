/*
 * Exercises the PDFOps tools end to end: each test builds its input in a temporary folder, runs
 * one operation and inspects the files it wrote. Results are read back through
 * PDFOps::openDocument and also through separate programs such as qpdf, poppler, mutool and
 * exiftool, so that a mistake shared by writer and reader would still show. The helpers between
 * the tests make inputs (noise pictures, locked, outlined and form documents) or boil a result
 * down to a short string that can be compared. Failure tests check the kind of ToolError and that
 * no output is left behind.
 */
#include "convert/documents/image/image_ops.h"
#include "convert/documents/pdf/pdf_ops.h"

#include "catalog/tool_error.h"
#include "convert/job/output_planner.h"
#include "platform/pdf/pdf_image.h"
#include "support/pdf_fixtures.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <iterator>
#include <map>
#include <sstream>
#include <random>

namespace quarrix {
namespace {

using testing::TempFolder;
namespace stdfs = std::filesystem;

// Noise keeps the pictures from compressing to almost nothing, which the size comparisons need.
// The generator has a fixed seed, so the samples are the same on each run.
std::vector<std::uint8_t> noise(int width, int height) {
    std::vector<std::uint8_t> samples(static_cast<size_t>(width) * height * 3);
    std::mt19937 random(11);
    // The sum fits a byte: index % 251 / 2 is at most 125 and the random part at most 99, together
    // 224.
    for (size_t index = 0; index < samples.size(); ++index)
        samples[index] = static_cast<std::uint8_t>(index % 251 / 2 + random() % 100);
    return samples;
}

// A picture file made by our own renderer: a page holding noise, written as PNG or JPEG.
stdfs::path picture(const TempFolder& folder, const std::string& name, int width, int height) {
    // The page is as many points wide and high as the picture has pixels and is rendered at that
    // same size, so one sample becomes one pixel.
    pdf::Document page = pdf::Document::create();
    page.addImagePage(pdf::Image::fromPixels(width, height, 3, noise(width, height)),
                      {double(width), double(height)}, {0, 0, double(width), double(height)});
    const pdf::Bitmap bitmap = page.render(0, width, height);
    const stdfs::path file = folder / name;
    // The extension picks the encoder: ".png" gives PNG, and any other name gives a JPEG of
    // quality 85.
    if (file.extension() == ".png")
        bitmap.writePng(file);
    else
        bitmap.writeJpeg(file, 85);
    return file;
}

stdfs::path lockedPdf(const TempFolder& folder, const std::string& name) {
    // The unlocked source stays in the folder as plain-for-lock.pdf, which matters to a test that
    // lists the folder's entries.
    pdf::Document document = pdf::Document::open(testing::writePdf(folder / "plain-for-lock.pdf", testing::letterPages(1)));
    const stdfs::path file = folder / name;
    document.save(file, {pdf::Encryption::Aes256, "secret", false});
    return file;
}

// Turns an expected ToolError into its kind, so a test can compare it in one line. Other
// exceptions pass through to the test framework. If nothing is thrown the test is already marked
// as failed, and the kind returned then only lets the caller go on.
ToolError::Kind kindOf(const std::function<void()>& work) {
    try {
        work();
    } catch (const ToolError& error) {
        return error.kind();
    }
    ADD_FAILURE() << "no ToolError";
    return ToolError::Kind::Unsupported;
}

TEST(PDFOps, PageFileNamesPadToTheCountsDigits) {
    struct Case {
        int page, count;
        const char* expected;
    };
    const Case cases[] = {{1, 5, "r page 01.png"}, {9, 9, "r page 09.png"}, {7, 100, "r page 007.png"},
                          {120, 120, "r page 120.png"}, {1, 1000, "r page 0001.png"}};
    // The width is the number of digits in the count, but at least two: a count of 5 gives "01",
    // 100 gives "007" and 1000 gives "0001".
    for (const Case& c : cases) EXPECT_EQ(PDFOps::pageFileName("r", c.page, c.count, "png"), c.expected);
}

TEST(PDFOps, LongNamesAreCutSoEveryPageFileFits) {
    const std::string base(250, 'P');
    // The count of 12000 has five digits, so page 7 becomes 00007. The suffix " page 00007.jpeg"
    // takes 16 bytes, and the base is shortened to leave room for it within the 255 bytes that
    // common file systems allow for a name.
    const std::string name = PDFOps::pageFileName(base, 7, 12000, "jpeg");
    EXPECT_LE(name.size(), 255u);
    EXPECT_EQ(name, std::string(OutputPlanner::maximumNameBytes, 'P') + " page 00007.jpeg");
    // Cut at a character boundary: 125 two-byte letters keep whole letters only.
    std::string accented;
    for (int i = 0; i < 125; ++i) accented += "é";
    const std::string cut = PDFOps::pageFileName(accented, 1, 1, "png");
    // Taking off the suffix leaves the shortened base. An é is two bytes in UTF-8, so an odd
    // length would mean the cut went through a letter.
    EXPECT_EQ(cut.substr(0, cut.size() - std::string(" page 01.png").size()).size() % 2, 0u);
    EXPECT_TRUE(cut.ends_with(" page 01.png"));
}

TEST(PDFOps, RendersTheWholeSheet) {
    TempFolder folder;
    const pdf::Document document = PDFOps::openDocument(folder.file("cropped.pdf", testing::croppedPdf()));
    const auto sheet = PDFOps::render(document, 0, 72);
    ASSERT_TRUE(sheet);
    // At 72 dpi one point is one pixel, so the sheet's 200 points give 200 pixels.
    EXPECT_EQ(sheet->width(), 200);
    // Rows follow each other without padding, three samples a pixel: row 175, column 25 starts at
    // (175 × 200 + 25) × 3 = 105075.
    EXPECT_EQ(sheet->samples()[(175 * 200 + 25) * 3], 0);  // the square outside the crop box
}

TEST(PDFOps, DamagedPageTreesAreUnreadableAndInflatedCountsAreCorrected) {
    TempFolder folder;
    using testing::Damage;
    using Operation = std::function<void(const stdfs::path&)>;
    // Each operation takes just the input file, so that every kind of damage can be run through
    // all five. The first two write many files into the folder "out", the others the single file
    // out.pdf.
    const std::vector<std::pair<std::string, Operation>> operations = {
        {"renderPages",
         [&](const stdfs::path& file) {
             PDFOps::renderPages(file, folder.folder("out"), ImageFormat::Png, 10, nullptr, {});
         }},
        {"split", [&](const stdfs::path& file) { PDFOps::split(file, folder.folder("out"), nullptr, {}); }},
        {"compress", [&](const stdfs::path& file) { PDFOps::compress(file, folder / "out.pdf", nullptr, {}); }},
        {"rotate", [&](const stdfs::path& file) { PDFOps::rotate(file, folder / "out.pdf", 90); }},
        {"protect", [&](const stdfs::path& file) { PDFOps::protect(file, folder / "out.pdf", "pw"); }},
    };
    const std::vector<std::pair<std::string, std::string>> damaged = {
        {"no pages", testing::damagedPdf(Damage::NoPages)},
        {"a loop", testing::damagedPdf(Damage::TreeLoop)},
        {"one page listed 4,001 times", testing::repeatedPagesPdf(1, 4001)},
    };
    for (const auto& [shape, bytes] : damaged) {
        // The same file name is written anew for each kind of damage.
        const auto file = folder.file("damaged.pdf", bytes);
        for (const auto& [name, operation] : operations) {
            EXPECT_EQ(kindOf([&] { operation(file); }), ToolError::Kind::Unreadable) << shape << ": " << name;
            EXPECT_FALSE(stdfs::exists(folder / "out.pdf")) << name;
            // The folder is made by the first two operations and stays for the rest of the test,
            // so from then on it is checked after the single-file operations too.
            if (stdfs::exists(folder / "out")) EXPECT_TRUE(folder.entries("out").empty()) << name;
        }
    }
    // The one real page of a tree that claims two billion is all there is to work on.
    const auto inflated = testing::writeDamagedPdf(folder / "inflated.pdf", Damage::InflatedCount);
    // One result means the work followed the pages that are really there and not the claimed
    // count.
    EXPECT_EQ(PDFOps::split(inflated, folder.folder("pages"), nullptr, {}).size(), 1u);
    EXPECT_EQ(PDFOps::renderPages(inflated, folder.folder("pictures"), ImageFormat::Png, 10, nullptr, {}).size(), 1u);
}

TEST(PDFOps, APageListedOftenIsFineUntilTheFilesWouldBeTooMany) {
    TempFolder folder;
    // Two pages listed 4,000 times each: 8,000 pages, every tool may open it.
    const auto allowed = folder.file("allowed.pdf", testing::repeatedPagesPdf(2, 8000));
    // Together with the single page listed 4,001 times in the test above, this pins both sides of
    // the limit: 4,000 listings of a page pass and 4,001 don't.
    EXPECT_EQ(PDFOps::openDocument(allowed).pageCount(), 8000);
    // Three pages in turn make one page file too many: refused before a file is written.
    const auto many = folder.file("many.pdf", testing::repeatedPagesPdf(3, PDFOps::maxPageFiles + 1));
    // Shared among three pages, 10,001 listings are at most 3,334 for each, below the limit on
    // repeats. So the document opens, and it is the number of files that gets refused.
    EXPECT_EQ(PDFOps::openDocument(many).pageCount(), PDFOps::maxPageFiles + 1);
    for (const bool isSplit : {false, true}) {
        SCOPED_TRACE(isSplit ? "split" : "renderPages");
        const auto out = folder.folder(isSplit ? "split" : "pictures");
        try {
            if (isSplit) PDFOps::split(many, out, nullptr, {});
            else PDFOps::renderPages(many, out, ImageFormat::Png, 10, nullptr, {});
            ADD_FAILURE() << "no error";
        } catch (const ToolError& error) {
            // The message names the page count, which also pins maxPageFiles at 10,000.
            EXPECT_STREQ(error.what(), "The result would be too large (10001 pages). Choose a smaller size.");
        }
        // An empty folder shows that the count is checked before the first page is written, not
        // when the limit is reached.
        EXPECT_TRUE(folder.entries(isSplit ? "split" : "pictures").empty());
    }
}

TEST(PDFOps, ADocumentThatCannotBeWrittenIsUnreadableNotUnsaved) {
    TempFolder folder;
    const auto file = testing::writeDamagedPdf(folder / "broken.pdf", testing::Damage::BrokenObject);
    // The fault lies in the source, so the user should hear that the file can't be read and not
    // that saving failed. This document fails only when it is written, which is why protect and
    // rotate have to tell the two cases apart.
    EXPECT_EQ(kindOf([&] { PDFOps::protect(file, folder / "out.pdf", "pw"); }), ToolError::Kind::Unreadable);
    EXPECT_EQ(kindOf([&] { PDFOps::rotate(file, folder / "out.pdf", 90); }), ToolError::Kind::Unreadable);
    EXPECT_FALSE(stdfs::exists(folder / "out.pdf"));
}

TEST(PDFOps, RendersAtTheDpiWithThePagesRotation) {
    TempFolder folder;
    const auto file = testing::writePdf(folder / "a.pdf", {{612, 792, 0, "Up"}, {612, 792, 90, "Side"}});
    const pdf::Document document = PDFOps::openDocument(file);
    const auto upright = PDFOps::render(document, 0, 150);
    ASSERT_TRUE(upright);
    // A point is 1/72 inch: 612 × 150 / 72 = 1275 and 792 × 150 / 72 = 1650.
    EXPECT_EQ(upright->width(), 1275);
    EXPECT_EQ(upright->height(), 1650);
    const auto turned = PDFOps::render(document, 1, 150);
    ASSERT_TRUE(turned);
    // The page's own rotation of 90 degrees is applied when drawing, so width and height change
    // places.
    EXPECT_EQ(turned->width(), 1650);
    EXPECT_EQ(turned->height(), 1275);
    // At 20000 dpi the page would be 170,000 × 220,000 pixels, more than 37 billion. The size has
    // to be refused before memory is asked for.
    EXPECT_EQ(kindOf([&] { PDFOps::render(document, 0, 20000); }), ToolError::Kind::TooLarge);
}

TEST(PDFOps, OpeningReportsUnreadableAndLocked) {
    TempFolder folder;
    EXPECT_EQ(kindOf([&] { PDFOps::openDocument(folder.file("x.pdf", "hello")); }), ToolError::Kind::Unreadable);
    // No password can be given to openDocument, so an encrypted file gets a kind of its own that
    // tells it from a damaged one.
    EXPECT_EQ(kindOf([&] { PDFOps::openDocument(lockedPdf(folder, "l.pdf")); }), ToolError::Kind::LockedPDF);
}

TEST(PDFOps, RenderPagesAndSplitWriteOneFilePerPage) {
    TempFolder folder;
    const auto file = testing::writePdf(folder / "report.pdf", testing::letterPages(12));
    folder.folder("images");
    // Twelve pages need two digits, and the names come from the stem of the source, "report".
    const auto images = PDFOps::renderPages(file, folder / "images", ImageFormat::Png, 20, nullptr, {});
    ASSERT_EQ(images.size(), 12u);
    EXPECT_EQ(images.front().filename(), "report page 01.png");
    EXPECT_EQ(images.back().filename(), "report page 12.png");
    // Formats other than PNG and JPEG go through the image encoders.
    folder.folder("webp");
    const auto webp = PDFOps::renderPages(file, folder / "webp", ImageFormat::Webp, 20, nullptr, {});
    ASSERT_EQ(webp.size(), 12u);
    EXPECT_EQ(webp.front().filename(), "report page 01.webp");
    // A WebP file starts with "RIFF" and a four-byte size, so the format's name stands at byte 8.
    // This proves the content and not just the extension.
    EXPECT_EQ(testing::readFile(webp.front()).substr(8, 4), "WEBP");
    // On several threads: the same pictures under the same names, in page order.
    folder.folder("threads");
    const auto threaded = PDFOps::renderPages(file, folder / "threads", ImageFormat::Png, 20, nullptr, {}, 4);
    ASSERT_EQ(threaded.size(), 12u);
    // Compared with the first run by position and by content: threads may finish in any order, but
    // the returned list must stay in page order and the bytes must not depend on the number of
    // threads.
    for (size_t index = 0; index < threaded.size(); ++index) {
        EXPECT_EQ(threaded[index].filename(), images[index].filename());
        EXPECT_EQ(testing::readFile(threaded[index]), testing::readFile(images[index]));
    }

    folder.folder("split");
    std::vector<double> fractions;
    const auto pages = PDFOps::split(file, folder / "split", nullptr, [&](double f) { fractions.push_back(f); });
    ASSERT_EQ(pages.size(), 12u);
    EXPECT_EQ(pages[6].filename(), "report page 07.pdf");
    // Index 6 is the seventh page, and in its own file it is the only one, so its text is read
    // from page 0.
    EXPECT_NE(PDFOps::openDocument(pages[6]).pageText(0).find("Page 7"), std::string::npos);
    ASSERT_EQ(fractions.size(), 12u);
    // There is one report for each page, and the seventh says 6/12: it counts the pages finished
    // before it.
    EXPECT_DOUBLE_EQ(fractions[6], 6.0 / 12);
}

TEST(PDFOps, PicturesMuPdfCannotDecodeComeThroughTheImageEngine) {
    TempFolder folder;
    std::vector<std::uint8_t> rgba(60 * 30 * 4, 255);
    // Starting from all 255, clearing green and blue leaves red and alpha at full.
    for (std::size_t i = 0; i < rgba.size(); i += 4) rgba[i + 1] = rgba[i + 2] = 0;  // opaque red
    const stdfs::path webp = folder / "red.webp";
    ImageOps::write(image::Bitmap::fromRgba(60, 30, rgba), webp, ImageFormat::Webp, 1.0, nullptr);

    PDFOps::makePDF({webp}, folder / "out.pdf", PDFPageSize::FitImage, PDFOps::Margins::None, {});
    // Rendered at the picture's own 60 × 30 pixels, so the middle of the page is column 30 of row
    // 15.
    const pdf::Bitmap page = PDFOps::openDocument(folder / "out.pdf").render(0, 60, 30);
    const auto pixels = page.samples();
    // Limits and not exact values, as encoding and drawing may shift the colour a little. The
    // second check reads the green sample, which would be high if the page had stayed white.
    EXPECT_GT(pixels[(15 * 60 + 30) * 3], 200);
    EXPECT_LT(pixels[(15 * 60 + 30) * 3 + 1], 60);
}

TEST(PDFOps, AStoppedJobStopsBetweenPages) {
    TempFolder folder;
    const auto file = testing::writePdf(folder / "report.pdf", testing::letterPages(3));
    folder.folder("split");
    JobControl control;
    // Cancelled before the start, so the stop is found before the first page is written and the
    // folder stays empty.
    control.cancel();
    EXPECT_EQ(kindOf([&] { PDFOps::split(file, folder / "split", &control, {}); }), ToolError::Kind::Stopped);
    EXPECT_TRUE(folder.entries("split").empty());
}

TEST(PDFOps, LaysPicturesOutOnPages) {
    struct Case {
        const char* name;
        int width, height;
        PDFPageSize size;
        PDFOps::Margins margins;
        pdf::Size page;
        pdf::Rect picture;
    };
    // For the first case the landscape photo turns A4 to 842 × 595. The margin is 6 % of the short
    // side, 0.06 × 595 = 35.7, which leaves a height of 523.6. At 4:3 that gives a width of
    // 698.13, and centring gives x = (842 − 698.13) / 2 = 71.935.
    const Case cases[] = {
        {"landscape photo on A4 with margins", 4000, 3000, PDFPageSize::A4, PDFOps::Margins::Around, {842, 595},
         {71.935, 35.7, 698.13, 523.6}},
        {"fit to a wide picture", 1000, 500, PDFPageSize::FitImage, PDFOps::Margins::Around, {842, 421},
         {50.52, 25.26, 740.96, 370.48}},
        {"small picture enlarged on Letter", 100, 200, PDFPageSize::Letter, PDFOps::Margins::None, {612, 792},
         {108, 0, 396, 792}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fitting the page to a 1000 × 500 picture makes the long side 842, so the page is 842 ×
        // 421. On Letter without margins the height sets the scale: 792 / 200 = 3.96 makes the
        // picture 396 wide, and (612 − 396) / 2 = 108 is left on both sides.
        const auto layout = PDFOps::imagePageLayout(c.width, c.height, c.size, c.margins);
        EXPECT_NEAR(layout.page.width, c.page.width, 0.01);
        EXPECT_NEAR(layout.page.height, c.page.height, 0.01);
        EXPECT_NEAR(layout.picture.x, c.picture.x, 0.01);
        EXPECT_NEAR(layout.picture.y, c.picture.y, 0.01);
        EXPECT_NEAR(layout.picture.width, c.picture.width, 0.01);
        EXPECT_NEAR(layout.picture.height, c.picture.height, 0.01);
    }
}

TEST(PDFOps, MakePdfEmbedsAJpegAsItsOwnBytes) {
    TempFolder folder;
    const auto jpeg = picture(folder, "x.jpg", 80, 60);
    const auto png = picture(folder, "y.png", 40, 50);
    // The callback counts its calls and returns true each time, which means go on.
    int calls = 0;
    const std::vector<std::string> problems =
        PDFOps::makePDF({jpeg, folder.file("broken.png", "nope"), png}, folder / "Images.pdf", PDFPageSize::A4,
                        PDFOps::Margins::Around, [&] { return ++calls > 0; });
    // Asked once for each of the three inputs, the broken one included.
    EXPECT_EQ(calls, 3);
    // A bad picture among good ones becomes an entry in the returned list, its name in front of
    // the message, and the PDF is still made from the rest.
    EXPECT_EQ(problems, std::vector<std::string>{"broken.png: Couldn’t read “broken.png”."});
    const pdf::Document made = PDFOps::openDocument(folder / "Images.pdf");
    ASSERT_EQ(made.pageCount(), 2);
    // Each page takes the direction of its own picture: 80 × 60 lies across, 40 × 50 stands
    // upright.
    EXPECT_NEAR(made.pageSize(0).width, 842, 0.01);  // landscape picture, landscape page
    EXPECT_NEAR(made.pageSize(1).width, 595, 0.01);
    // The whole JPEG file is found inside the PDF, so the picture was neither decoded nor encoded
    // again and lost no quality.
    EXPECT_NE(testing::readFile(folder / "Images.pdf").find(testing::readFile(jpeg)), std::string::npos);
    const std::string list = testing::commandOutput("pdfimages -list " + testing::quoted(folder / "Images.pdf"));
    EXPECT_NE(list.find("jpeg"), std::string::npos) << list;
    EXPECT_NE(testing::commandOutput("pdfinfo " + testing::quoted(folder / "Images.pdf")).find("Quarrix"),
              std::string::npos);
}

TEST(PDFOps, MakePdfTurnsAnOrientedJpegUpright) {
    TempFolder folder;
    // Stored 80 × 40: black left half, white right half; EXIF 6 shows it turned a quarter clockwise,
    // so upright it is 40 × 80 with the black half on top.
    std::vector<std::uint8_t> samples(80 * 40 * 3, 255);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            for (int c = 0; c < 3; ++c) samples[(y * 80 + x) * 3 + c] = 0;
    pdf::Document source = pdf::Document::create();
    source.addImagePage(pdf::Image::fromPixels(80, 40, 3, samples), {80, 40}, {0, 0, 80, 40});
    const stdfs::path jpeg = folder / "turned.jpg";
    source.render(0, 80, 40).writeJpeg(jpeg, 90);
    // The # makes exiftool take 6 as the raw tag value. Only the tag changes, the stored pixels
    // stay as they were.
    testing::commandOutput("exiftool -q -overwrite_original -Orientation#=6 " + testing::quoted(jpeg));
    // Read after the tag was set, since this is the file that must turn up unchanged in the PDF.
    const std::string bytes = testing::readFile(jpeg);

    PDFOps::makePDF({jpeg}, folder / "out.pdf", PDFPageSize::FitImage, PDFOps::Margins::None, {});
    const pdf::Document made = PDFOps::openDocument(folder / "out.pdf");
    // The page follows the upright shape of 40 × 80: the long side becomes 842 and the short one
    // 421.
    EXPECT_NEAR(made.pageSize(0).width, 421, 0.01);
    EXPECT_NEAR(made.pageSize(0).height, 842, 0.01);
    // The JPEG goes in byte for byte, so the turn has to come from how the page places it, not
    // from new pixels.
    EXPECT_NE(testing::readFile(folder / "out.pdf").find(bytes), std::string::npos);
    // At 40 × 80 one drawn pixel is one stored pixel. The halves meet at row 40, so rows 10 and 70
    // lie well away from the edge, where JPEG blurs.
    const pdf::Bitmap page = made.render(0, 40, 80);
    const auto pixels = page.samples();
    EXPECT_LT(pixels[(10 * 40 + 20) * 3], 60);   // top: black
    EXPECT_GT(pixels[(70 * 40 + 20) * 3], 200);  // bottom: white
}

using Rgba = std::array<std::uint8_t, 4>;

// Calls paint once for each pixel, row by row from the top, and appends red, green, blue and alpha
// in the order fromRgba takes them.
image::Bitmap makePicture(int width, int height, const std::function<Rgba(int, int)>& paint) {
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (auto channel : paint(x, y)) pixels.push_back(channel);
    return image::Bitmap::fromRgba(width, height, pixels);
}

Rgba pixelAt(const image::Bitmap& picture, int x, int y) {
    const auto pixels = picture.rgba();
    // Widened before multiplying, so the offset is worked out in size_t and not in int.
    const std::size_t at = (static_cast<std::size_t>(y) * picture.width() + x) * 4;
    return {pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
}

::testing::AssertionResult near(const Rgba& actual, const Rgba& expected, int tolerance) {
    // Only red, green and blue are compared, each within the tolerance on its own. Alpha is left
    // out, as rendered pages have none.
    for (std::size_t i = 0; i < 3; ++i)
        if (std::abs(int(actual[i]) - int(expected[i])) > tolerance)
            return ::testing::AssertionFailure() << int(actual[0]) << "," << int(actual[1]) << "," << int(actual[2])
                                                 << " is not near " << int(expected[0]) << "," << int(expected[1])
                                                 << "," << int(expected[2]);
    return ::testing::AssertionSuccess();
}

// The same kind of colour, about as bright: what readers whose CMYK arithmetic differs still
// share, and what a picture read without its inversion (a dark complement) does not.
::testing::AssertionResult looksAlike(const Rgba& actual, const Rgba& expected) {
    // The position of the largest of the three channels: 0 for red, 1 for green, 2 for blue. Alpha
    // stays out, and on a tie the first one wins.
    const auto strongest = [](const Rgba& colour) { return std::max_element(colour.begin(), colour.begin() + 3) - colour.begin(); };
    const auto spread = [](const Rgba& colour) {
        return *std::max_element(colour.begin(), colour.begin() + 3) - *std::min_element(colour.begin(), colour.begin() + 3);
    };
    const auto brightness = [](const Rgba& colour) { return (colour[0] + colour[1] + colour[2]) / 3; };
    // A grey has no meaningful strongest channel, so it is told by its small spread: the light
    // grey block (200, 200, 190) has 10. The actual colour may spread a little wider, below 40,
    // since another reader may tint it slightly.
    const bool isNeutral = spread(expected) < 20;
    const bool isSameKind = isNeutral ? spread(actual) < 40 : strongest(actual) == strongest(expected);
    // Brightness is what catches a grey read inverted. The block's mean is 196, while its
    // complement (55, 55, 65) is just as neutral but has a mean of 58, far outside the 40 allowed.
    if (isSameKind && std::abs(brightness(actual) - brightness(expected)) <= 40) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << int(actual[0]) << "," << int(actual[1]) << "," << int(actual[2])
                                         << " does not look like " << int(expected[0]) << "," << int(expected[1]) << ","
                                         << int(expected[2]);
}

// Four blocks of colour: red, green, blue and a light grey, left to right, top to bottom.
image::Bitmap colourBlocks(int width, int height) {
    // Blocks meet at half the width and half the height, which is x = 32 and y = 24 for the 64 ×
    // 48 picture used below.
    return makePicture(width, height, [&](int x, int y) {
        const bool isRight = x >= width / 2;
        const bool isLower = y >= height / 2;
        if (!isLower) return isRight ? Rgba{40, 170, 60, 255} : Rgba{200, 40, 40, 255};
        return isRight ? Rgba{200, 200, 190, 255} : Rgba{40, 60, 180, 255};
    });
}

// The RGB of the page's pixel at (x, y) rendered by MuPDF and by poppler at one pixel a point.
std::array<Rgba, 2> pageColours(const stdfs::path& pdfFile, int x, int y, int width, int height) {
    // The width and height given must be the page's size in points. Otherwise this picture and
    // poppler's at 72 dpi would differ in scale, and (x, y) would mean two different places.
    const pdf::Bitmap mupdf = PDFOps::openDocument(pdfFile).render(0, width, height);
    const auto at = (static_cast<std::size_t>(y) * width + x) * 3;
    const auto samples = mupdf.samples();
    const Rgba fromMupdf{samples[at], samples[at + 1], samples[at + 2], 255};
    const stdfs::path rendered = pdfFile.parent_path() / "poppler";
    // With -singlefile poppler adds no page number, so the result is poppler.png beside the PDF.
    // Each call overwrites the one before.
    testing::commandOutput("pdftoppm -r 72 -singlefile -png " + testing::quoted(pdfFile) + " " + testing::quoted(rendered));
    return {fromMupdf, pixelAt(ImageOps::load(rendered.string() + ".png").image, x, y)};
}

// Adobe CMYK JPEGs store their samples inverted (as Photoshop and ImageMagick write them), often
// with a press profile: every reader must show the PDF page as the photo decoded to sRGB.
TEST(PDFOps, MakePdfShowsAdobeCmykJpegsInTheirColours) {
    TempFolder folder;
    const auto blocks = folder / "blocks.png";
    ImageOps::write(colourBlocks(64, 48), blocks, ImageFormat::Png, {}, nullptr);
    const auto profiled = folder / "profiled.jpg";
    // The export converts the blocks to CMYK through a press profile and embeds that profile in
    // the JPEG.
    testing::commandOutput("vips icc_export " + testing::quoted(blocks) + " " + testing::quoted(profiled) +
                           " --output-profile cmyk");
    // Makes sure the file really is a four-component JPEG with the Adobe marker. With any other
    // kind the test would pass or fail for reasons that have nothing to do with inverted samples.
    ASSERT_EQ(testing::commandOutput("exiftool -s3 -ColorComponents -ColorTransform " + testing::quoted(profiled)),
              "4\nUnknown (RGB or CMYK)\n");
    const auto plain = folder / "plain.jpg";
    // The copy holds the same compressed samples and loses only its profile, so the two cases
    // differ in nothing else.
    stdfs::copy_file(profiled, plain);
    testing::commandOutput("exiftool -q -overwrite_original -icc_profile:all= " + testing::quoted(plain));
    // Readers differ in how they bring CMYK to RGB: MuPDF 1.21 as Debian builds it uses plain
    // arithmetic even where a profile is embedded (as our decoder does without one), poppler goes
    // through the profile, or through arithmetic of its own without one. Where the reader's way
    // is ours the colours must match; elsewhere they must still look alike.
    struct Case {
        stdfs::path photo;
        bool isMupdfOurs;
    };
    for (const Case& c : {Case{profiled, false}, Case{plain, true}}) {
        SCOPED_TRACE(c.photo.filename().string());
        const auto pdfFile = folder / (c.photo.stem().string() + ".pdf");
        PDFOps::makePDF({c.photo}, pdfFile, PDFPageSize::FitImage, PDFOps::Margins::None, {});
        // The app's own decoder supplies the expected colours, read from the photo itself and not
        // from the PDF.
        const image::Bitmap decoded = ImageOps::load(c.photo).image;
        const int width = 842;  // fitImage: the long side is 842 points
        // Integer division turns 631.5 into 631, so the rendering is half a point lower than the
        // page. The points sampled lie far enough from the block edges for that not to matter.
        const int height = 842 * 48 / 64;
        // The centres of the four blocks, in pixels of the photo. Scaled to the page, (16, 12)
        // becomes (16 × 842 / 64, 12 × 631 / 48) = (210, 157).
        for (const auto& [x, y] : {std::pair{16, 12}, std::pair{48, 12}, std::pair{16, 36}, std::pair{48, 36}}) {
            SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
            const auto [mupdf, poppler] = pageColours(pdfFile, x * width / 64, y * height / 48, width, height);
            const Rgba expected = pixelAt(decoded, x, y);
            // One reader for each photo is held to the strict comparison: MuPDF within 16 a
            // channel for the plain one, poppler within 32 for the profiled one. The other reader
            // only has to look alike.
            EXPECT_TRUE(c.isMupdfOurs ? near(mupdf, expected, 16) : looksAlike(mupdf, expected)) << "MuPDF";
            EXPECT_TRUE(c.isMupdfOurs ? looksAlike(poppler, expected) : near(poppler, expected, 32)) << "poppler";
        }
    }
    // The object's dictionary comes before its stream, so the first 400 bytes hold the keys and
    // little of the binary data.
    const std::string image = testing::commandOutput("mutool show " + testing::quoted(folder / "profiled.pdf") +
                                                     " 'pages/1/Resources/XObject/Im0' | head -c 400");
    EXPECT_NE(image.find("/ICCBased"), std::string::npos) << image;
    EXPECT_NE(image.find("/DCTDecode"), std::string::npos) << image;
    // A set of photos carrying one profile embeds it once.
    const auto twice = folder / "twice.pdf";
    PDFOps::makePDF({profiled, profiled}, twice, PDFPageSize::FitImage, PDFOps::Margins::None, {});
    // Prints the colour space entry of the page's picture, which names the profile stream by its
    // object number.
    const auto spaceOfPage = [&](int page) {
        return testing::commandOutput("mutool show " + testing::quoted(twice) + " 'pages/" + std::to_string(page) +
                                      "/Resources/XObject/Im0/ColorSpace'");
    };
    EXPECT_NE(spaceOfPage(1).find("/ICCBased"), std::string::npos) << spaceOfPage(1);
    // A second copy of the profile would have another object number, so equal text means both
    // pages share one stream. The check for /ICCBased before it rules out two equal error
    // messages.
    EXPECT_EQ(spaceOfPage(1), spaceOfPage(2));
}

// A picture with transparency goes in as its pixels and a soft mask, both deflated with PNG's
// row predictors: the PDF is about the size of the PNG, not of the raw pixels.
TEST(PDFOps, MakePdfPacksPicturesWithTransparency) {
    TempFolder folder;
    const auto logo = folder / "logo.png";
    ImageOps::write(makePicture(400, 300, [](int x, int y) {
                        // Opaque inside a circle of radius 120 around the middle. Outside it alpha
                        // runs from 0 to 127 along x, so the mask holds many different values and
                        // not just on and off.
                        const bool isInside = (x - 200) * (x - 200) + (y - 150) * (y - 150) < 120 * 120;
                        return Rgba{std::uint8_t(x * 255 / 400), std::uint8_t(y * 255 / 300), 120,
                                             std::uint8_t(isInside ? 255 : x % 128)};
                    }),
                    logo, ImageFormat::Png, {}, nullptr);
    const auto pdfFile = folder / "logo.pdf";
    PDFOps::makePDF({logo}, pdfFile, PDFPageSize::FitImage, PDFOps::Margins::None, {});
    const auto pngSize = stdfs::file_size(logo);
    // The raw pixels would take 400 × 300 × 4 = 480,000 bytes. Half as much again as the PNG, and
    // 4096 bytes for the PDF's own structure, leaves room for packing colour and mask apart.
    EXPECT_LT(stdfs::file_size(pdfFile), pngSize * 3 / 2 + 4096) << "PNG of " << pngSize << " bytes";
    const std::string image =
        testing::commandOutput("mutool show " + testing::quoted(pdfFile) + " 'pages/1/Resources/XObject/Im0' | head -c 400");
    const std::string mask =
        testing::commandOutput("mutool show " + testing::quoted(pdfFile) + " 'pages/1/Resources/XObject/Im0/SMask' | head -c 400");
    // Colour and mask are separate streams, and both must be packed this way.
    for (const std::string& stream : {image, mask}) {
        EXPECT_NE(stream.find("/FlateDecode"), std::string::npos) << stream;
        EXPECT_NE(stream.find("/Predictor 15"), std::string::npos) << stream;
    }
    // Drawn as before: the opaque middle in its colour, the see-through edge over white.
    const pdf::Bitmap page = PDFOps::openDocument(pdfFile).render(0, 400, 300);
    const auto samples = page.samples();
    const auto at = [&](int x, int y) { return (static_cast<std::size_t>(y) * 400 + x) * 3; };
    // The middle pixel is opaque with red 200 × 255 / 400 = 127, green 150 × 255 / 300 = 127 and
    // blue 120. In the corner alpha is 0, so only the white page shows.
    EXPECT_TRUE(near({samples[at(200, 150)], samples[at(200, 150) + 1], samples[at(200, 150) + 2], 255},
                              {127, 127, 120, 255}, 6));
    EXPECT_TRUE(near({samples[at(0, 0)], samples[at(0, 0) + 1], samples[at(0, 0) + 2], 255},
                              {255, 255, 255, 255}, 6));
}

TEST(PDFOps, MakePdfLeavesNothingWhenItCannotFinish) {
    TempFolder folder;
    // With no usable picture left there is no page to write, so the problems that would otherwise
    // be listed become an error.
    EXPECT_EQ(kindOf([&] {
                  PDFOps::makePDF({folder.file("a.png", "x"), folder.file("b.png", "y")}, folder / "out.pdf",
                                  PDFPageSize::A4, PDFOps::Margins::Around, {});
              }),
              ToolError::Kind::Unreadable);
    const auto jpeg = picture(folder, "x.jpg", 20, 20);
    // A callback that returns false ends the job as stopped, even though the picture itself is
    // good.
    EXPECT_EQ(kindOf([&] {
                  PDFOps::makePDF({jpeg}, folder / "out.pdf", PDFPageSize::A4, PDFOps::Margins::Around,
                                  [] { return false; });
              }),
              ToolError::Kind::Stopped);
    // An empty list is an error of its own kind, not a PDF without pages.
    EXPECT_EQ(kindOf([&] { PDFOps::makePDF({}, folder / "out.pdf", PDFPageSize::A4, PDFOps::Margins::Around, {}); }),
              ToolError::Kind::EmptyInput);
    EXPECT_FALSE(stdfs::exists(folder / "out.pdf"));
}

// A 24-bit BMP of 100 × 100 pixels; `keptRows` of its rows are written, the rest cut off.
std::string bmp(int keptRows) {
    const int side = 100;
    // BMP rows are padded to a multiple of four bytes. A row of 300 bytes already is one, so no
    // padding has to be written.
    const int rowBytes = side * 3;
    std::string pixels(static_cast<size_t>(rowBytes) * side, '\x80');
    std::string header = "BM";
    // Writes a number with its lowest byte first, as BMP stores it: 54 in four bytes becomes 36 00
    // 00 00 in hexadecimal.
    const auto put = [&header](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) header += static_cast<char>(value >> (8 * i) & 0xFF);
    };
    // After "BM" come the file size, a reserved zero and the offset of the pixels: 14 bytes of
    // file header and 40 of picture header make 54. The size is that of the whole picture, 30,054
    // bytes, even when rows are cut off.
    put(54 + pixels.size(), 4), put(0, 4), put(54, 4);
    // The picture header: its own length, width, height, one plane, 24 bits a pixel, no
    // compression and the size of the pixel data.
    put(40, 4), put(side, 4), put(side, 4), put(1, 2), put(24, 2), put(0, 4), put(pixels.size(), 4);
    // The resolution in pixels a metre, where 2835 is about 72 dpi, and then two zeros as no
    // palette is used.
    put(2835, 4), put(2835, 4), put(0, 4), put(0, 4);
    // Ten kept rows give 54 + 3000 bytes, so the header is whole and promises pixels that aren't
    // there.
    return header + pixels.substr(0, static_cast<size_t>(rowBytes) * keptRows);
}

TEST(PDFOps, MakePdfRefusesPicturesTheImageEngineRefuses) {
    TempFolder folder;
    const auto jpeg = picture(folder, "photo.jpg", 64, 48);
    const std::string bytes = testing::readFile(jpeg);
    // The start-of-frame header claims 65500 × 65500 pixels.
    std::string huge = bytes;
    // The marker of a baseline frame is followed by two bytes of length and one of precision, so
    // height and width start five bytes on. They take two bytes each, high byte first, and FF DC
    // is 65500.
    const size_t frame = huge.find("\xFF\xC0");
    // Without the marker the replacement would start from a meaningless position, so the test
    // stops here.
    ASSERT_NE(frame, std::string::npos);
    huge.replace(frame + 5, 4, "\xFF\xDC\xFF\xDC");
    const struct {
        std::string name, bytes;
        ToolError::Kind kind;
    } cases[] = {
        {"cut.bmp", bmp(10), ToolError::Kind::Unreadable},
        {"cut.jpg", bytes.substr(0, bytes.size() / 2), ToolError::Kind::Unreadable},
        {"huge.jpg", huge, ToolError::Kind::TooLarge},
    };
    for (const auto& c : cases) {
        const auto file = folder.file(c.name, c.bytes);
        const auto make = [&] { PDFOps::makePDF({file}, folder / "out.pdf", PDFPageSize::A4, PDFOps::Margins::None, {}); };
        EXPECT_EQ(kindOf(make), c.kind) << c.name;
        // Checked after each case, as the next one uses the same output path.
        EXPECT_FALSE(stdfs::exists(folder / "out.pdf")) << c.name;
    }
    // The counterpart to cut.bmp: the same builder with all its rows is accepted, so it was the
    // missing rows and not the header that got the other one refused.
    PDFOps::makePDF({folder.file("whole.bmp", bmp(100))}, folder / "out.pdf", PDFPageSize::A4,
                    PDFOps::Margins::None, {});
    EXPECT_EQ(PDFOps::openDocument(folder / "out.pdf").pageCount(), 1);
}

TEST(PDFOps, MergeSkipsLockedAndUnreadableInputs) {
    TempFolder folder;
    const auto good = testing::writePdf(folder / "good.pdf", testing::letterPages(2));
    const auto locked = lockedPdf(folder, "locked.pdf");
    // The locked file is passed over and reported, and the merge goes on with the good one.
    const auto problems = PDFOps::merge({good, locked}, folder / "Merged.pdf", {});
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0], std::string("locked.pdf: ") + ToolError::lockedPDF().what());
    EXPECT_EQ(PDFOps::openDocument(folder / "Merged.pdf").pageCount(), 2);
    EXPECT_NE(testing::commandOutput("qpdf --check " + testing::quoted(folder / "Merged.pdf")).find("No syntax or stream encoding errors"),
              std::string::npos);

    try {
        // When every input fails, the separate problems are joined with "; " into one error. Its
        // kind is Unsupported here, while makePDF reports Unreadable for pictures that all fail.
        PDFOps::merge({folder.file("a.pdf", "x"), folder.file("b.pdf", "y")}, folder / "none.pdf", {});
        FAIL();
    } catch (const ToolError& error) {
        EXPECT_EQ(error.kind(), ToolError::Kind::Unsupported);
        EXPECT_STREQ(error.what(), "None of the PDFs could be read. a.pdf: Couldn’t read “a.pdf”.; "
                                   "b.pdf: Couldn’t read “b.pdf”.");
    }
    EXPECT_FALSE(stdfs::exists(folder / "none.pdf"));
}

TEST(PDFOps, SplitAndMergeKeepLinks) {
    TempFolder folder;
    const auto linked = testing::writeLinkedPdf(folder / "linked.pdf");
    const auto copy = testing::writeLinkedPdf(folder / "copy.pdf");
    PDFOps::merge({linked, copy}, folder / "Merged.pdf", {});
    const pdf::Document merged = PDFOps::openDocument(folder / "Merged.pdf");
    ASSERT_EQ(merged.pageCount(), 6);
    EXPECT_EQ(merged.links(0).size(), 3u);
    ASSERT_EQ(merged.links(4).size(), 1u);
    // The second file's pages start at index 3, so a link to its own first page has to be moved
    // from 0 to 3. Left as it was, it would lead into the first file.
    EXPECT_EQ(merged.links(4)[0].targetPage, 3);  // the second file's link back to its own first page

    folder.folder("split");
    const auto pages = PDFOps::split(linked, folder / "split", nullptr, {});
    // The links to other pages lead to their files beside it.
    const auto links = PDFOps::openDocument(pages[0]).links(0);
    ASSERT_EQ(links.size(), 3u);
    // A link to the web doesn't depend on the pages and stays as it is.
    EXPECT_EQ(links[0].uri, "https://example.org/");
    EXPECT_NE(links[1].uri.find("linked page 03.pdf"), std::string::npos) << links[1].uri;
}

// The form as qpdf reads it through the catalog's /AcroForm: each field's full name and value
// (sorted, distinct), then the number of widgets, then whether readers must draw appearances.
std::string formOf(const stdfs::path& file) {
    // The braces in the Python line make a set, so buttons that share a name and value print once,
    // while len(fields) counts them all. Two pages of radio buttons give "size=/s2 12 False". The
    // "u:" in front of a text value comes from qpdf.
    return testing::commandOutput(
        "qpdf --json=2 --json-key=acroform " + testing::quoted(file) +
        " | python3 -c 'import json, sys; form = json.load(sys.stdin)[\"acroform\"]; fields = form[\"fields\"]; "
        "print(\" \".join(sorted({f[\"fullname\"] + \"=\" + str(f[\"value\"]) for f in fields})), len(fields), "
        "form[\"needappearances\"])'");
}

TEST(PDFOps, MergeAndSplitKeepFormFieldsWithTheirPages) {
    TempFolder folder;
    const auto text = testing::writePdfText(folder / "form.pdf", testing::textFieldPdf());
    const auto radio = testing::writePdfText(folder / "radio.pdf", testing::radioButtonsPdf(2));
    // Both inputs are checked first, so a difference after the merge can be put down to the merge.
    ASSERT_EQ(formOf(text), "name=u:Ada 1 True\n");
    ASSERT_EQ(formOf(radio), "size=/s2 12 False\n");

    // The same form twice: the second copy's field is renamed, or both would share one value.
    PDFOps::merge({text, radio, text}, folder / "Merged.pdf", {});
    const auto merged = folder / "Merged.pdf";
    // One text field from each copy and twelve buttons make 14 widgets. "name+1" sorts before
    // "name=" because + comes before = in ASCII. One form asks readers to draw appearances, and
    // that is enough for the merged one to ask too.
    EXPECT_EQ(formOf(merged), "name+1=u:Ada name=u:Ada size=/s2 14 True\n");
    const std::string form = testing::commandOutput("mutool show " + testing::quoted(merged) + " trailer/Root/AcroForm");
    EXPECT_NE(form.find("/DR"), std::string::npos) << form;
    EXPECT_NE(form.find("/DA"), std::string::npos) << form;
    EXPECT_NE(testing::commandOutput("qpdf --check " + testing::quoted(merged)).find("No syntax or stream encoding errors"),
              std::string::npos);

    // Each part keeps the fields of its own page, with the group's value.
    folder.folder("split");
    const auto parts = PDFOps::split(radio, folder / "split", nullptr, {});
    ASSERT_EQ(parts.size(), 2u);
    // The twelve buttons stand six to a page. Each part must hold only its own six and still know
    // the value chosen for the whole group.
    for (const auto& part : parts) EXPECT_EQ(formOf(part), "size=/s2 6 False\n") << part;
    folder.folder("split text");
    // Uses at(), so an empty result throws and doesn't read past the end.
    EXPECT_EQ(formOf(PDFOps::split(text, folder / "split text", nullptr, {}).at(0)), "name=u:Ada 1 True\n");
}

// A one-page form whose /DR names its font /F1 and its colour space /C0, as two forms from
// different programs may both do: the field "name+own" has a /DA of its own and, as office
// suites write it, a /DR of its own too; the field "name+form" takes the form's /DA, which also
// sets the colour by /C0.
std::string formNamingF1(const std::string& fieldPrefix, const std::string& baseFont, const std::string& colorSpace) {
    const std::string widget = "/Type /Annot /Subtype /Widget /FT /Tx /P 3 0 R /F 4";
    // Objects are numbered by their place in this list, starting at 1: catalog, page tree, page,
    // the two fields, font. References such as "4 0 R" rely on that order, so a new object belongs
    // at the end.
    return testing::pdfFromObjects({
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R] /DA (/F1 0 Tf /C0 cs 1 sc) "
        "/DR << /Font << /F1 6 0 R >> /ColorSpace << /C0 " + colorSpace + " >> >> /NeedAppearances true >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R 5 0 R] >>",
        "<< " + widget + " /T (" + fieldPrefix + "own) /V (12345) /DA (/F1 12 Tf 0 g) "
        "/DR << /Font << /F1 6 0 R >> >> /Rect [72 700 300 720] >>",
        "<< " + widget + " /T (" + fieldPrefix + "form) /V (Ada) /Rect [72 650 300 670] >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /" + baseFont + " /Encoding /WinAnsiEncoding >>",
    });
}

// Each field of a file by name: the /BaseFont of the font its /DA (or the form's) names in the
// form's /DR, and the colour space that /DA names, if any. A field with a /DR of its own where
// that font is another (or missing) gets " but its own /DR: " and that font's.
std::map<std::string, std::string> fieldResources(const stdfs::path& file) {
    using nlohmann::json;
    // Not const: a key that is missing reads as null, which fails the test where it is used.
    json document = json::parse(testing::commandOutput("qpdf --json=2 --json-key=qpdf " + testing::quoted(file)), nullptr, false);
    std::map<std::string, std::string> found;
    if (document.is_discarded()) return found;
    // In qpdf's second JSON format this array holds a header first and then the table of objects.
    json& objects = document["qpdf"][1];
    // A reference appears as a string such as "6 0 R", and its object is filed under "obj:6 0 R".
    // Any other value is handed back as it is, so the lookups below work whether an entry is
    // written in place or by reference. The result points into document and lives only as long as
    // that does.
    const auto resolve = [&](json& value) -> json& {
        if (value.is_string() && objects.contains("obj:" + value.get<std::string>()))
            return objects["obj:" + value.get<std::string>()]["value"];
        return value;
    };
    json& form = resolve(resolve(objects["trailer"]["value"]["/Root"])["/AcroForm"]);
    json& resources = resolve(form["/DR"]);
    // Reads the form's top-level fields only, without descending into children. The forms built
    // above have no nested fields.
    for (json& reference : resolve(form["/Fields"])) {
        json& field = resolve(reference);
        // Strings come as "u:" and their text.
        std::istringstream text((field.contains("/DA") ? field["/DA"] : form["/DA"]).get<std::string>().substr(2));
        // Splits at white space: "/F1 12 Tf 0 g" becomes /F1, 12, Tf, 0 and g.
        const std::vector<std::string> words{std::istream_iterator<std::string>(text), std::istream_iterator<std::string>()};
        std::string described;
        // In a /DA the operator comes after its operands, so the font's name stands two words
        // before Tf and the colour space one word before cs. Starting at 1 keeps the look back
        // inside the list.
        for (size_t i = 1; i < words.size(); ++i) {
            if (words[i] == "Tf" && i >= 2) {
                // The font replaces the text while the colour space is added to it, so a /DA read
                // here has to set its font first, as the ones built above do.
                described = resolve(resolve(resources["/Font"])[words[i - 2]])["/BaseFont"].get<std::string>();
                if (!field.contains("/DR")) continue;
                // Looks up the same name in the field's own /DR. After a merge that renames the
                // font, this one has to follow, or a reader that prefers it would draw another
                // font.
                json& own = resolve(resolve(resolve(field["/DR"])["/Font"])[words[i - 2]]);
                const std::string ownFont = own.is_object() ? own["/BaseFont"].get<std::string>() : "none";
                if (ownFont != described) described += " but its own /DR: " + ownFont;
            }
            if (words[i] == "cs") described += " " + resolve(resources["/ColorSpace"])[words[i - 1]].get<std::string>();
        }
        found[field["/T"].get<std::string>().substr(2)] = described;
    }
    return found;
}

TEST(PDFOps, MergedFormsKeepEachFieldOnItsOwnSourcesResources) {
    TempFolder folder;
    // Both forms use the names /F1 and /C0 for different things. A merged form has a single /DR,
    // so one side's names have to give way, and every /DA that uses them has to follow.
    const auto serif = testing::writePdfText(folder / "serif.pdf", formNamingF1("serif ", "Times-Roman", "/DeviceGray"));
    const auto sans = testing::writePdfText(folder / "sans.pdf", formNamingF1("sans ", "Helvetica", "/DeviceRGB"));
    PDFOps::merge({serif, sans}, folder / "Merged.pdf", {});
    // The "own" fields list a font alone because their /DA sets its colour with g and names no
    // colour space. The "form" fields take both from their source form's default, which the two
    // sources set differently.
    const std::map<std::string, std::string> expected = {
        {"serif own", "/Times-Roman"}, {"serif form", "/Times-Roman /DeviceGray"},
        {"sans own", "/Helvetica"},    {"sans form", "/Helvetica /DeviceRGB"},
    };
    EXPECT_EQ(fieldResources(folder / "Merged.pdf"), expected);
    EXPECT_NE(testing::commandOutput("qpdf --check " + testing::quoted(folder / "Merged.pdf")).find("No syntax or stream encoding errors"),
              std::string::npos);
    // A page split off the merged file keeps its fields on the same resources.
    folder.folder("split");
    const auto parts = PDFOps::split(folder / "Merged.pdf", folder / "split", nullptr, {});
    ASSERT_EQ(parts.size(), 2u);
    // The second part is the page that came from the sans file, the later of the two inputs.
    const auto second = fieldResources(parts[1]);
    EXPECT_EQ(second.at("sans own"), "/Helvetica");
    EXPECT_EQ(second.at("sans form"), "/Helvetica /DeviceRGB");
}

// A PDF of `pages` letter pages with an outline: "Intro" on the first page holding "Detail" on
// the second, then "End" on the last.
stdfs::path outlinedPdf(const TempFolder& folder, const std::string& name, int pages) {
    pdf::Document document = pdf::Document::open(testing::writePdf(folder / ("plain " + name), testing::letterPages(pages)));
    // Entries count pages from 0. "Detail" points at index 1, so a document needs at least two
    // pages, and with exactly two "Detail" and "End" share the last one.
    document.setOutline({{"Intro", 0, {}, true, {{"Detail", 1, {}, false, {}}}}, {"End", pages - 1, {}, false, {}}});
    const stdfs::path file = folder / name;
    document.save(file, {});
    return file;
}

// "Title@page" of each entry, children in brackets.
std::string describeOutline(const std::vector<pdf::OutlineEntry>& entries) {
    // Goes down into the children by calling itself, so an entry holding another reads "Intro@0
    // [Detail@1]". Pages are printed as counted from 0.
    std::string text;
    for (const auto& entry : entries) {
        if (!text.empty()) text += ", ";
        text += entry.title + "@" + std::to_string(entry.page);
        if (!entry.children.empty()) text += " [" + describeOutline(entry.children) + "]";
    }
    return text;
}

TEST(PDFOps, MergeAndSplitKeepTheOutline) {
    TempFolder folder;
    const auto first = outlinedPdf(folder, "first.pdf", 3);
    const auto second = outlinedPdf(folder, "second.pdf", 2);
    const auto bare = testing::writePdf(folder / "bare.pdf", testing::letterPages(1));
    PDFOps::merge({first, bare, second}, folder / "Merged.pdf", {});
    // Each input gets an entry named after its file, with its own outline below it. Pages move up
    // by those that came before: 3 for bare and 3 + 1 = 4 for second, so its "Detail" at 1 lands
    // on 5. A file without an outline still gets its entry.
    EXPECT_EQ(describeOutline(PDFOps::openDocument(folder / "Merged.pdf").outline()),
              "first@0 [Intro@0 [Detail@1], End@2], bare@3, second@4 [Intro@4 [Detail@5], End@5]");
    // Without any outline among the inputs, none is made up.
    PDFOps::merge({bare, bare}, folder / "Bare merged.pdf", {});
    EXPECT_TRUE(PDFOps::openDocument(folder / "Bare merged.pdf").outline().empty());

    folder.folder("split");
    const auto pages = PDFOps::split(first, folder / "split", nullptr, {});
    ASSERT_EQ(pages.size(), 3u);
    const char* expected[] = {"Intro@0", "Detail@0", "End@0"};  // Detail moves up in the part of its own
    // Each part has a single page, so whatever entry led to it now points at 0. "End" led to index
    // 2 in the source.
    for (std::size_t page = 0; page < pages.size(); ++page)
        EXPECT_EQ(describeOutline(PDFOps::openDocument(pages[page]).outline()), expected[page]) << page;
}

TEST(PDFOps, CopiesKeepObjectStreamsWhenTheSourceHadThem) {
    TempFolder folder;
    const auto plain = testing::writePdf(folder / "plain.pdf", testing::letterPages(12));
    const auto packed = folder / "packed.pdf";
    testing::commandOutput("qpdf --object-streams=generate " + testing::quoted(plain) + " " + testing::quoted(packed));
    // Makes sure qpdf really packed the file, or the checks on the copies would say nothing.
    ASSERT_NE(testing::readFile(packed).find("/ObjStm"), std::string::npos);
    // The yardstick for the rotated copy: it may grow by 12 × 16 = 192 bytes, while writing the
    // objects out unpacked would cost more.
    const auto sourceBytes = stdfs::file_size(packed);

    PDFOps::rotate(packed, folder / "packed-rotated.pdf", 90);
    const auto rotated = folder / "packed-rotated.pdf";
    EXPECT_NE(testing::readFile(rotated).find("/ObjStm"), std::string::npos);
    // The change is twelve /Rotate entries: a few bytes each.
    EXPECT_LE(stdfs::file_size(rotated), sourceBytes + 12 * 16);
    // Rotation is read from the last page, so a change that reached only the first pages would
    // show.
    EXPECT_EQ(PDFOps::openDocument(rotated).rotation(11), 90);

    // One packed input is enough for the merged file to be packed, even beside a plain one.
    PDFOps::merge({packed, plain}, folder / "Merged.pdf", {});
    EXPECT_NE(testing::readFile(folder / "Merged.pdf").find("/ObjStm"), std::string::npos);

    // A source written the classic way stays that way.
    PDFOps::rotate(plain, folder / "plain-rotated.pdf", 90);
    EXPECT_EQ(testing::readFile(folder / "plain-rotated.pdf").find("/ObjStm"), std::string::npos);
}

TEST(PDFOps, RotateAddsToEachPagesRotation) {
    TempFolder folder;
    const auto file = testing::writePdf(folder / "a.pdf", {{612, 792, 0, "A"}, {612, 792, 270, "B"}});
    // The turn is added to what a page has and kept within a full circle: 0 − 90 becomes 270, 270
    // − 90 is 180, and 270 + 90 comes round to 0. Both results start from the same file, so the
    // source must stay unchanged.
    PDFOps::rotate(file, folder / "left.pdf", -90);
    PDFOps::rotate(file, folder / "right.pdf", 90);
    const pdf::Document left = PDFOps::openDocument(folder / "left.pdf");
    const pdf::Document right = PDFOps::openDocument(folder / "right.pdf");
    EXPECT_EQ(left.rotation(0), 270);
    EXPECT_EQ(left.rotation(1), 180);
    EXPECT_EQ(right.rotation(0), 90);
    EXPECT_EQ(right.rotation(1), 0);
}

TEST(PDFOps, ProtectUsesAes256WithThePassword) {
    TempFolder folder;
    const auto file = testing::writePdf(folder / "a.pdf", testing::letterPages(1));
    PDFOps::protect(file, folder / "a-protected.pdf", "open sesame");
    const std::string target = testing::quoted(folder / "a-protected.pdf");
    const std::string encryption = testing::commandOutput("qpdf --password='open sesame' --show-encryption " + target);
    // AESv3 is the name PDF gives to encryption with 256-bit AES keys.
    EXPECT_NE(encryption.find("AESv3"), std::string::npos) << encryption;
    // Without the password no text may come out. The next check shows that the same page does have
    // text once the password is given.
    EXPECT_EQ(testing::commandOutput("pdftotext " + target + " - 2>/dev/null").find("Page 1"), std::string::npos);
    EXPECT_NE(testing::commandOutput("pdftotext -upw 'open sesame' " + target + " -").find("Page 1"),
              std::string::npos);
}

// A "scan": pages that are nothing but a sharp picture.
stdfs::path scannedPdf(const TempFolder& folder, int pages) {
    // Each picture puts 1000 pixels across 300 points, which is 240 dpi and leaves compress room
    // to reduce it. Being noise, the pixels hardly shrink when packed without loss.
    pdf::Document document = pdf::Document::create();
    for (int page = 0; page < pages; ++page)
        document.addImagePage(pdf::Image::fromPixels(1000, 1300, 3, noise(1000, 1300)), {300, 390},
                              {0, 0, 300, 390});
    const stdfs::path file = folder / "scan.pdf";
    document.save(file, {pdf::Encryption::Keep, {}, true});
    return file;
}

TEST(PDFOps, CompressShrinksPicturesAndKeepsPages) {
    TempFolder folder;
    const auto scan = scannedPdf(folder, 2);
    PDFOps::compress(scan, folder / "scan-compressed.pdf", nullptr, {});
    // The result must be less than a third of the source.
    EXPECT_LT(stdfs::file_size(folder / "scan-compressed.pdf") * 3, stdfs::file_size(scan));
    const pdf::Document compressed = PDFOps::openDocument(folder / "scan-compressed.pdf");
    EXPECT_EQ(compressed.pageCount(), 2);
    // Only the picture inside may shrink. The page keeps its size in points.
    EXPECT_NEAR(compressed.pageSize(1).height, 390, 0.01);
}

TEST(PDFOps, AStopDuringCompressLeavesNothing) {
    TempFolder folder;
    const auto scan = scannedPdf(folder, 6);
    // Stopped at a progress report, so the stop lands mid-way however fast the machine is: the
    // first, or the first past the first pictures, while others are still being encoded.
    for (const double stopAt : {0.0, 0.27})
        for (const int threads : {1, 4}) {
            SCOPED_TRACE(std::to_string(stopAt) + " on " + std::to_string(threads) + " threads");
            JobControl control;
            // The job is cancelled from inside its own progress report. A limit of 0.0 is met by
            // the first report, 0.27 only once some pictures are done.
            const auto stopThere = [&](double fraction) {
                if (fraction >= stopAt) control.cancel();
            };
            EXPECT_EQ(kindOf([&] { PDFOps::compress(scan, folder / "out.pdf", &control, stopThere, threads); }),
                      ToolError::Kind::Stopped);
            // Nothing but the source may remain, which rules out a half-written temporary file
            // under another name as well as out.pdf.
            EXPECT_EQ(folder.entries(), std::vector<std::string>{"scan.pdf"});
        }
}

}  // namespace
}  // namespace quarrix
