// Compressing scanned pages: black-and-white pictures keep every pixel, grey stays grey, colour
// stays colour, and the text over the pictures stays selectable.
#include "convert/documents/pdf/pdf_ops.h"

#include "platform/pdf/pdf_bitmap.h"
#include "platform/pdf/pdf_image.h"
#include "support/pdf_fixtures.h"
#include "support/shell.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <random>
#include <cctype>

namespace quarrix {
namespace {

using testing::TempFolder;
namespace stdfs = std::filesystem;

// One page showing the picture (its dictionary entries and raw samples) over 2 × 2.5 inches,
// with a line of real text on top.
stdfs::path scanPdf(const stdfs::path& file, const std::string& entries, const std::string& samples,
                    const std::string& drawing = "") {
    // The matrix places the picture at (36, 36) with 144 × 180 points, which makes 600 pixels 300
    // dpi. What `drawing` adds, a fill colour or a further scale, applies to the picture alone,
    // because Q restores the state before the text is drawn. The text sits at y = 230, above the
    // picture's upper edge at 216.
    const std::string content = "q " + drawing + " 144 0 0 180 36 36 cm /Im1 Do Q BT /F1 12 Tf 36 230 Td "
                                "(Invoice 2026 paid in full) Tj ET";
    // The order of this list gives the object numbers: the content stream is object 4 and the
    // picture object 5, as the page dictionary refers to them.
    std::ofstream(file, std::ios::binary) << testing::pdfFromObjects(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 216 252] /Resources << /Font << /F1 << /Type /Font "
         "/Subtype /Type1 /BaseFont /Helvetica >> >> /XObject << /Im1 5 0 R >> >> /Contents 4 0 R >>",
         "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
         "<< /Type /XObject /Subtype /Image " + entries + " /Length " + std::to_string(samples.size()) +
             " >>\nstream\n" + samples + "\nendstream"});
    return file;
}

// 600 × 750 bits at 300 dpi, 0 for ink: lines of "letters" (short bars) with a little speckle,
// rows padded to whole bytes as PDF stores them.
std::string blackAndWhiteSamples() {
    // 600 bits fill 75 bytes exactly, so the picture has 56,250 bytes; the + 7 rounds up for
    // widths that are not a multiple of eight.
    const int width = 600, height = 750, rowBytes = (width + 7) / 8;
    std::string bits(static_cast<size_t>(rowBytes) * height, '\xff');
    // A fixed seed, so that a failure can be repeated with the same picture.
    std::mt19937 random(5);
    // The leftmost pixel is the highest bit of its byte. For x = 30, y = 40 this clears bit 0x02
    // of byte 40 × 75 + 3 = 3003.
    const auto ink = [&](int x, int y) { bits[static_cast<size_t>(y) * rowBytes + x / 8] &= ~(0x80 >> (x % 8)); };
    // The inner loops draw a new random limit at each step, which gives the bars ragged ends. They
    // reach at most 10 pixels right of x and 28 below `line`, and the conditions on x and `line`
    // keep that inside the picture, so ink() needs no range check.
    for (int line = 40; line + 30 < height; line += 45)
        for (int x = 30; x + 12 < width - 30; x += 14 + static_cast<int>(random() % 6))
            for (int y = line; y < line + 20 + static_cast<int>(random() % 10); ++y)
                for (int dx = 0; dx < 4 + static_cast<int>(random() % 8); ++dx) ink(x + dx, y);
    for (int dot = 0; dot < 300; ++dot) ink(static_cast<int>(random() % width), static_cast<int>(random() % height));
    return bits;
}

// 600 × 750 pixels of grainy paper with dark bands of "print"; `channels` 1 or 3, every channel
// alike. A `stamp` paints a red square of 40 × 40 pixels (a third of a percent of the picture).
std::string greyPageSamples(int channels, bool stamp) {
    const int width = 600, height = 750;
    std::string samples;
    samples.reserve(static_cast<size_t>(width) * height * channels);
    std::mt19937 random(9);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Dark bands are 12 rows high and come every 36 rows, with a light gap of 9 pixels in
            // every 36 across.
            const int print = (y / 12) % 3 == 0 && (x / 9) % 4 != 0 ? 40 : 225;
            // The grain adds 0 to 23, so print lies between 40 and 63 and paper between 225 and
            // 248, without passing 255. It is drawn for stamp pixels too, which keeps the rest of
            // the picture the same with and without a stamp.
            const char value = static_cast<char>(print + static_cast<int>(random() % 24));
            const bool isStamp = stamp && x >= 500 && x < 540 && y >= 600 && y < 640;
            // With one channel there is no colour to paint, so `stamp` has no effect.
            if (channels == 1) samples += value;
            else if (isStamp) samples += std::string{'\xdc', '\x14', '\x14'};
            else samples += std::string(3, value);
        }
    return samples;
}

// The page is 216 × 252 points, so this is two pixels per point, 144 dpi.
pdf::Bitmap renderPage(const stdfs::path& file) { return pdf::Document::open(file).render(0, 432, 504); }

// The picture dictionaries of the file, uncompressed by qpdf.
std::string objectsOf(const stdfs::path& file) {
    // The QDF form writes dictionaries as plain text that can be searched. Fax and JPEG streams
    // stay encoded in it, so their /Filter entries can still be found.
    return testing::commandOutput("qpdf --qdf --object-streams=disable " + testing::quoted(file) + " - 2>/dev/null");
}

std::string textOf(const stdfs::path& file) {
    return testing::commandOutput("pdftotext -q " + testing::quoted(file) + " - 2>/dev/null");
}

TEST(CompressScans, BlackAndWhitePicturesKeepEveryPixelInFaxCoding) {
    // The same bits are read four ways: 0 as black, 0 as white, 0 as the places to paint with the
    // current fill colour, and 0 and 1 as the two entries of a palette. A mix-up of polarity or
    // palette would show in the rendering.
    struct Case {
        std::string name;
        std::string entries;
        std::string drawing;
    } cases[] = {
        {"grey", "/Width 600 /Height 750 /ColorSpace /DeviceGray /BitsPerComponent 1", ""},
        {"inverted", "/Width 600 /Height 750 /ColorSpace /DeviceGray /BitsPerComponent 1 /Decode [1 0]", ""},
        {"stencil in red", "/Width 600 /Height 750 /ImageMask true /BitsPerComponent 1", "0.8 0 0 rg"},
        {"two colours", "/Width 600 /Height 750 /ColorSpace [/Indexed /DeviceRGB 1 <1020c0f0e0d0>] /BitsPerComponent 1",
         ""},
    };
    const std::string samples = blackAndWhiteSamples();
    // Run on one thread and on three, since both ways of working have to keep the pixels.
    for (const Case& test : cases)
        for (const int threads : {1, 3}) {
            SCOPED_TRACE(test.name + " on " + std::to_string(threads) + " threads");
            TempFolder folder;
            const auto scan = scanPdf(folder / "scan.pdf", test.entries, samples, test.drawing);
            PDFOps::compress(scan, folder / "small.pdf", nullptr, {}, threads);
            // Less than a quarter of the size of the scan, whose picture is stored as raw bits.
            EXPECT_LT(stdfs::file_size(folder / "small.pdf") * 4, stdfs::file_size(scan));
            EXPECT_NE(objectsOf(folder / "small.pdf").find("/CCITTFaxDecode"), std::string::npos);
            const pdf::Bitmap before = renderPage(scan), after = renderPage(folder / "small.pdf");
            // Exact equality is possible because the picture is at 300 dpi and is not redrawn,
            // only coded differently.
            EXPECT_TRUE(std::ranges::equal(before.samples(), after.samples()));
            EXPECT_EQ(textOf(folder / "small.pdf"), textOf(scan));
        }
}

TEST(CompressScans, BlackAndWhiteFarSharperThanPrintIsRedrawnAtPrintResolution) {
    // The samples are the same as in the test above; the difference lies in how large they are
    // shown.
    const std::string plain = "/Width 600 /Height 750 /ColorSpace /DeviceGray /BitsPerComponent 1";
    const std::string samples = blackAndWhiteSamples();
    for (const std::string& entries : {plain, plain + " /Decode [1 0]"})
        for (const int threads : {1, 3}) {
            SCOPED_TRACE(entries + " on " + std::to_string(threads) + " threads");
            TempFolder folder;
            // Shown at half size: 600 dpi.
            const auto scan = scanPdf(folder / "scan.pdf", entries, samples, "0.5 0 0 0.5 18 18 cm");
            PDFOps::compress(scan, folder / "small.pdf", nullptr, {}, threads);
            const std::string objects = objectsOf(folder / "small.pdf");
            // One inch at 300 dpi is 300 pixels. The picture also has to remain one bit deep and
            // in fax coding, not turn into grey on the way.
            EXPECT_NE(objects.find("/Width 300"), std::string::npos);
            EXPECT_NE(objects.find("/BitsPerComponent 1"), std::string::npos);
            EXPECT_NE(objects.find("/CCITTFaxDecode"), std::string::npos);
            // At 144 dpi the page looks as before: ink where there was ink, white where it was white.
            const pdf::Bitmap before = renderPage(scan), after = renderPage(folder / "small.pdf");
            // Redrawing moves the edges slightly, so the check is the mean difference per sample,
            // on a scale of 0 to 255, and not equality.
            double difference = 0;
            for (size_t at = 0; at < before.samples().size(); ++at)
                difference += std::abs(before.samples()[at] - after.samples()[at]);
            EXPECT_LT(difference / static_cast<double>(before.samples().size()), 4);
            EXPECT_EQ(textOf(folder / "small.pdf"), textOf(scan));
        }
}

TEST(CompressScans, GreyPagesComeOutGreyAndColourStaysColour) {
    struct Case {
        std::string name;
        std::string space;
        std::string samples;
        std::string stored;  // the colour space the compressed picture is stored in
    } cases[] = {
        {"grey scan", "/DeviceGray", greyPageSamples(1, false), "/DeviceGray"},
        {"grey print scanned in colour", "/DeviceRGB", greyPageSamples(3, false), "/DeviceGray"},
        {"grey print with a red stamp", "/DeviceRGB", greyPageSamples(3, true), "/DeviceRGB"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        TempFolder folder;
        const auto scan = scanPdf(folder / "scan.pdf",
                                  "/Width 600 /Height 750 /ColorSpace " + test.space + " /BitsPerComponent 8",
                                  test.samples);
        PDFOps::compress(scan, folder / "small.pdf", nullptr, {});
        // The raw samples take 450,000 bytes in grey and three times that in RGB, so a result
        // under a quarter of the file is a modest demand for JPEG.
        EXPECT_LT(stdfs::file_size(folder / "small.pdf") * 4, stdfs::file_size(scan));
        const std::string objects = objectsOf(folder / "small.pdf");
        EXPECT_NE(objects.find("/ColorSpace " + test.stored), std::string::npos);
        EXPECT_NE(objects.find("/DCTDecode"), std::string::npos);
        EXPECT_EQ(textOf(folder / "small.pdf"), textOf(scan));
        // The stamp is still red where it was drawn: picture x 520, y 620 of 750 from the top.
        const pdf::Bitmap after = renderPage(folder / "small.pdf");
        // The picture begins 252 - 36 - 180 = 36 points from the top of the page. Row 620 lies
        // 148.8 points further down, which is 184.8 points or rendered row 369 at two pixels per
        // point. Column 520 lies at 36 + 124.8 = 160.8 points, rendered column 321. The casts come
        // before the multiplication by 432 so that the index falls on a whole row.
        const size_t at = (static_cast<size_t>((252 - 36 - 180 + 620 * 180 / 750.0) * 2) * 432 +
                           static_cast<size_t>((36 + 520 * 144 / 600.0) * 2)) * 3;
        const auto pixel = after.samples().subspan(at, 3);
        // Checks both directions: red must stand out where the stamp was, and the two grey
        // pictures must show no red there. The stamp has 220 in red against 20 in green, so a
        // margin of 100 leaves room for JPEG losses.
        EXPECT_EQ(pixel[0] > pixel[1] + 100, test.stored == "/DeviceRGB" && test.name.find("stamp") != std::string::npos);
    }
}

TEST(CompressScans, AJpegShownFarSmallerKeepsItsColoursAndPlaces) {
    TempFolder folder;
    // 1200 × 1500 pixels, grainy red over grainy green, made a JPEG by our own renderer.
    std::vector<std::uint8_t> pixels;
    // The grain keeps the two halves from being flat areas: red varies from 200 to 229 in the
    // upper half and green from 160 to 189 in the lower.
    std::mt19937 random(3);
    for (int y = 0; y < 1500; ++y)
        for (int x = 0; x < 1200; ++x) {
            const int grain = static_cast<int>(random() % 30);
            pixels.insert(pixels.end(), y < 750 ? std::initializer_list<std::uint8_t>{std::uint8_t(200 + grain), 20, 20}
                                                : std::initializer_list<std::uint8_t>{20, std::uint8_t(160 + grain), 40});
        }
    pdf::Document page = pdf::Document::create();
    // The page has as many points as the picture has pixels, so rendering it at 1200 × 1500 maps
    // one pixel to one.
    page.addImagePage(pdf::Image::fromPixels(1200, 1500, 3, pixels), {1200, 1500}, {0, 0, 1200, 1500});
    page.render(0, 1200, 1500).writeJpeg(folder / "photo.jpg", 90);
    std::ifstream in(folder / "photo.jpg", std::ios::binary);
    // The extra parentheses around the first iterator keep the line from being parsed as a
    // function declaration.
    const std::string jpeg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Shown on 2 × 2.5 inches: 600 dpi, four times what the page needs.
    const auto scan = scanPdf(folder / "scan.pdf",
                              "/Width 1200 /Height 1500 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode",
                              jpeg);
    PDFOps::compress(scan, folder / "small.pdf", nullptr, {});
    const std::string objects = objectsOf(folder / "small.pdf");
    // Two inches at 150 dpi are 300 pixels, a quarter of the 1200 that came in.
    EXPECT_NE(objects.find("/Width 300"), std::string::npos);
    EXPECT_NE(objects.find("/ColorSpace /DeviceRGB"), std::string::npos);
    const pdf::Bitmap after = renderPage(folder / "small.pdf");
    // The picture covers x 72–360 and y 72–432 of the 432 × 504 rendering, red above green.
    const auto pixel = [&](int x, int y) { return after.samples().subspan((static_cast<size_t>(y) * 432 + x) * 3, 3); };
    // Both points lie in the middle column, well away from the border between the halves at y =
    // 252. The limits leave 20 or more levels of room around the colours that went in, for JPEG
    // losses and for scaling.
    EXPECT_GT(pixel(216, 150)[0], 180);
    EXPECT_LT(pixel(216, 150)[1], 60);
    EXPECT_LT(pixel(216, 360)[0], 60);
    EXPECT_GT(pixel(216, 360)[1], 140);
    EXPECT_EQ(textOf(folder / "small.pdf"), textOf(scan));
}

// Several scans, each on its own page: grainy colour and grainy grey print, as JPEGs shown at
// twice and at four times the resolution the page needs and at the page's own, and as raw
// samples, which MuPDF decodes.
stdfs::path scansPdf(const stdfs::path& folder) {
    // At 150 dpi the pages need 300 pixels for 144 points. The pictures come at 300, 300, 600,
    // 150, about 300 and 300 dpi, in this order. The fifth has a shape of its own, so its width
    // after compression differs from the others.
    struct Page {
        bool isColour;
        bool isJpeg;
        int width, height;            // pixels
        int shownWidth, shownHeight;  // points
    } pages[] = {{true, true, 600, 750, 144, 180},  {false, true, 600, 750, 144, 180},
                 {true, true, 1200, 1500, 144, 180}, {false, true, 300, 375, 144, 180},
                 {true, true, 640, 480, 154, 115},   {false, false, 600, 750, 144, 180}};
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
    std::string kids;
    std::mt19937 random(11);
    // Each page adds three objects: itself, its content stream and its picture. The numbers start
    // at 3, 4 and 5 and go on with 6, 7 and 8.
    for (const Page& page : pages) {
        std::vector<std::uint8_t> pixels;
        for (int y = 0; y < page.height; ++y)
            for (int x = 0; x < page.width; ++x) {
                const int grain = static_cast<int>(random() % 28);
                const bool isPrint = (y / 10) % 3 == 0 && (x / 8) % 4 != 0;
                // Print lies between 40 and 67 and paper between 215 and 242. Grey pages repeat
                // the value in three channels, so they are RGB by declaration and grey by content.
                const int value = (isPrint ? 40 : 215) + grain;
                if (page.isColour) pixels.insert(pixels.end(), {std::uint8_t(value), std::uint8_t(value / 2), 60});
                else pixels.insert(pixels.end(), 3, std::uint8_t(value));
            }
        pdf::Document drawing = pdf::Document::create();
        drawing.addImagePage(pdf::Image::fromPixels(page.width, page.height, 3, pixels), {1.0 * page.width, 1.0 * page.height},
                             {0, 0, 1.0 * page.width, 1.0 * page.height});
        // The object count differs for each page, so the JPEG files get different names.
        const stdfs::path jpegFile = folder / ("page" + std::to_string(objects.size()) + ".jpg");
        drawing.render(0, page.width, page.height).writeJpeg(jpegFile, 90);
        std::ifstream in(jpegFile, std::ios::binary);
        const std::string jpeg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The page without JPEG takes the pixels as they are, with no /Filter entry, so its stream
        // is width × height × 3 bytes.
        const std::string stream = page.isJpeg ? jpeg : std::string(pixels.begin(), pixels.end());
        const std::string content = "q " + std::to_string(page.shownWidth) + " 0 0 " + std::to_string(page.shownHeight) +
                                    " 36 36 cm /Im1 Do Q";
        // Taken before the three objects are pushed, because the page refers ahead to its content
        // at number + 1 and its picture at number + 2.
        const size_t number = objects.size() + 1;
        kids += std::to_string(number) + " 0 R ";
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 216 252] /Resources << /XObject << /Im1 " +
                          std::to_string(number + 2) + " 0 R >> >> /Contents " + std::to_string(number + 1) + " 0 R >>");
        objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
        objects.push_back("<< /Type /XObject /Subtype /Image /Width " + std::to_string(page.width) + " /Height " +
                          std::to_string(page.height) +
                          " /ColorSpace /DeviceRGB /BitsPerComponent 8" + (page.isJpeg ? " /Filter /DCTDecode" : "") +
                          " /Length " + std::to_string(stream.size()) + " >>\nstream\n" + stream + "\nendstream");
    }
    // Filled in last, when the page numbers are known.
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(std::size(pages)) + " >>";
    const stdfs::path file = folder / "scans.pdf";
    std::ofstream(file, std::ios::binary) << testing::pdfFromObjects(objects);
    return file;
}

TEST(CompressScans, ScansComeOutTheSameOnOneThreadAndOnSeveral) {
    TempFolder folder;
    const auto scans = scansPdf(folder.path());
    // Compressed twice from the same file, with the thread count as the only difference. A result
    // that depended on which picture was finished first would show up in the comparison.
    PDFOps::compress(scans, folder / "one.pdf", nullptr, {}, 1);
    PDFOps::compress(scans, folder / "several.pdf", nullptr, {}, 4);
    std::string one = objectsOf(folder / "one.pdf"), several = objectsOf(folder / "several.pdf");
    // Only the file identifiers differ.
    const auto withoutIds = [](std::string objects) {
        // Cuts from "/ID" up to the next closing bracket. It relies on the file having an
        // identifier: without one, erase() would throw.
        objects.erase(objects.find("/ID"), objects.find("]", objects.find("/ID")) - objects.find("/ID"));
        return objects;
    };
    EXPECT_EQ(withoutIds(one), withoutIds(several));
    EXPECT_LT(stdfs::file_size(folder / "several.pdf") * 2, stdfs::file_size(scans));
    // Redrawn at 150 dpi: 300 × 375 pixels, the grey prints stored as grey.
    const auto count = [&](const std::string& entry) {
        int found = 0;
        // An entry followed by another digit is not counted, so "/Width 300" does not match a
        // width such as 3000.
        for (size_t at = several.find(entry); at != std::string::npos; at = several.find(entry, at + 1))
            found += !std::isdigit(static_cast<unsigned char>(several[at + entry.size()]));
        return found;
    };
    // Five of the six pictures are shown 144 points wide. The 154-point one needs about 321 pixels
    // and is not among them.
    EXPECT_EQ(count("/Width 300"), 5);
    // Pages two, four and six are the grey ones. Page four is already at 150 dpi, and it too has
    // to be stored as grey.
    EXPECT_EQ(count("/ColorSpace /DeviceGray"), 3);
    // Each page looks as it did.
    const pdf::Document before = pdf::Document::open(scans), after = pdf::Document::open(folder / "several.pdf");
    // Fatal, because the loop below renders six pages by index in both documents.
    ASSERT_EQ(after.pageCount(), 6);
    for (int index = 0; index < 6; ++index) {
        // Rendered at one pixel per point, where fine grain averages out and a picture that is
        // misplaced, swapped or wrongly coloured still shows.
        const pdf::Bitmap was = before.render(index, 216, 252), is = after.render(index, 216, 252);
        double difference = 0;
        for (size_t at = 0; at < was.samples().size(); ++at) difference += std::abs(was.samples()[at] - is.samples()[at]);
        EXPECT_LT(difference / static_cast<double>(was.samples().size()), 6) << "page " << index + 1;
    }
}

}  // namespace
}  // namespace quarrix
