/*
 * Exercises PDF documents end to end: they are opened or built, changed, saved to a temporary
 * folder and mostly opened again, so that the checks see what was really written and not just the
 * state in memory. Pictures, rendering, links, encryption and object packing are covered the same
 * way. Deliberately damaged files check that trouble is either survived or reported as a
 * PdfFailure of the right kind. A save never replaces an existing file, so the tests give each
 * output a name of its own unless the refusal is the point.
 */
#include "platform/pdf/pdf_bitmap.h"
#include "platform/pdf/pdf_document.h"
#include "platform/pdf/pdf_image.h"
#include "platform/pdf/pdf_object_packing.h"
#include "support/pdf_fixtures.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <thread>

namespace quarrix::pdf {
namespace {

using testing::TempFolder;

// A gradient of 0 to 127 plus random 0 to 127, so samples reach at most 254. The fixed seed gives
// the same picture on each run, and the random part keeps lossless compression from shrinking it
// much, which the file size comparisons depend on.
std::vector<std::uint8_t> noise(int width, int height, int channels) {
    std::vector<std::uint8_t> samples(static_cast<size_t>(width) * height * channels);
    std::mt19937 random(7);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width * channels; ++x)
            samples[static_cast<size_t>(y) * width * channels + x] =
                static_cast<std::uint8_t>((x * 3 + y * 2) % 256 / 2 + random() % 128);
    return samples;
}

TEST(PdfDocument, OpensMeasuresAndTurnsPages) {
    TempFolder folder;
    // Each page is given as width, height, rotation and text.
    const auto file = testing::writePdf(folder / "a.pdf", {{612, 792, 0, "One"}, {200, 100, 90, "Two"}});
    Document document = Document::open(file);
    EXPECT_FALSE(document.needsPassword());
    ASSERT_EQ(document.pageCount(), 2);
    EXPECT_DOUBLE_EQ(document.pageSize(0).width, 612);
    // A quarter turn shows the page on its side.
    EXPECT_DOUBLE_EQ(document.pageSize(1).width, 100);
    EXPECT_DOUBLE_EQ(document.pageSize(1).height, 200);
    EXPECT_EQ(document.rotation(1), 90);
    // The angle is set, not added: adding -90 to the present 90 would give 0. A negative angle is
    // reported as its positive equal, 270.
    document.setRotation(1, -90);
    EXPECT_EQ(document.rotation(1), 270);
    EXPECT_NE(document.pageText(0).find("One"), std::string::npos);
}

TEST(PdfDocument, OpeningSomethingElseFailsAsDamaged) {
    TempFolder folder;
    try {
        Document::open(folder.file("fake.pdf", "just some words, no PDF at all"));
        FAIL() << "opened a text file";
    } catch (const PdfFailure& failure) {
        EXPECT_EQ(failure.kind(), PdfFailure::Kind::Damaged);
    }
}

TEST(PdfDocument, CopiesPagesAndSavesWithoutReplacing) {
    TempFolder folder;
    const Document first = Document::open(testing::writePdf(folder / "a.pdf", testing::letterPages(2)));
    const Document second = Document::open(testing::writePdf(folder / "b.pdf", testing::letterPages(3)));
    Document combined = Document::create();
    combined.appendAllPages(first);
    // Page numbers count from zero, so 2 is the page of the second file that reads Page 3. It
    // follows the two pages of the first file and becomes page 2 of the result.
    combined.appendPage(second, 2);
    combined.save(folder / "out.pdf", {});
    const Document reopened = Document::open(folder / "out.pdf");
    ASSERT_EQ(reopened.pageCount(), 3);
    EXPECT_NE(reopened.pageText(2).find("Page 3"), std::string::npos);
    // The file exists from the save above, and a second save must refuse it rather than overwrite
    // it.
    EXPECT_THROW(combined.save(folder / "out.pdf", {}), PdfFailure);
}

// Writes each link as one string: its URI if it has one, otherwise the zero-based page it leads
// to.
std::vector<std::string> linkTexts(const Document& document, int page) {
    std::vector<std::string> texts;
    for (const Link& link : document.links(page))
        texts.push_back(link.uri.empty() ? "page " + std::to_string(link.targetPage) : link.uri);
    return texts;
}

TEST(PdfDocument, CopiedPagesKeepTheirAnnotationsAndLinks) {
    TempFolder folder;
    const Document source = Document::open(testing::writeLinkedPdf(folder / "linked.pdf"));
    Document combined = Document::create();
    // The same source is added twice, so that links resolved by source page alone would send the
    // second copy's links into the first.
    combined.appendAllPages(source);
    combined.appendAllPages(source);
    combined.save(folder / "combined.pdf", {});
    const Document merged = Document::open(folder / "combined.pdf");
    ASSERT_EQ(merged.pageCount(), 6);
    using Texts = std::vector<std::string>;
    // Each copy's links lead to its own pages; the named destination is written out.
    EXPECT_EQ(linkTexts(merged, 0), (Texts{"https://example.org/", "page 2", "page 1"}));
    EXPECT_EQ(linkTexts(merged, 1), (Texts{"page 0"}));
    // The second copy starts at page 3, so its targets are those of the first copy plus three: 2
    // becomes 5 and 1 becomes 4.
    EXPECT_EQ(linkTexts(merged, 3), (Texts{"https://example.org/", "page 5", "page 4"}));
    EXPECT_EQ(linkTexts(merged, 4), (Texts{"page 3"}));
    EXPECT_EQ(merged.annotationCount(0), 5);  // the three links, the note and its pop-up
    // The form field's widget comes along with its page (its field into the copy's form).
    EXPECT_EQ(merged.annotationCount(2), 1);
    EXPECT_EQ(merged.annotationCount(5), 1);

    // A page copied alone: links to pages left behind are dropped, or lead to the files they
    // went to; nothing of those pages comes along.
    Document single = Document::create();
    single.appendPage(source, 0);
    single.save(folder / "single.pdf", {});
    const Document alone = Document::open(folder / "single.pdf");
    EXPECT_EQ(linkTexts(alone, 0), (Texts{"https://example.org/"}));
    // Of the five annotations the two page links are gone; the web link, the note and its pop-up
    // stay.
    EXPECT_EQ(alone.annotationCount(0), 3);
    EXPECT_LT(std::filesystem::file_size(folder / "single.pdf"), std::filesystem::file_size(folder / "linked.pdf"));

    Document first = Document::create();
    // The names are indexed by source page: a link to page 2 leads to the third file and a link to
    // page 1 to the second.
    first.appendPage(source, 0, {"p1.pdf", "p2.pdf", "p3 é.pdf"});
    first.save(folder / "first.pdf", {});
    const Document split = Document::open(folder / "first.pdf");
    const Texts links = linkTexts(split, 0);
    ASSERT_EQ(links.size(), 3u);
    // Only the plain start of the name is looked for, as the é may be written in another form
    // inside a link.
    EXPECT_NE(links[1].find("p3"), std::string::npos) << links[1];
    EXPECT_NE(links[2].find("p2.pdf"), std::string::npos) << links[2];
    // With a file to lead to, no link has to be dropped, so all five annotations remain.
    EXPECT_EQ(split.annotationCount(0), 5);
}

TEST(PdfDocument, Aes256NeedsThePassword) {
    TempFolder folder;
    Document document = Document::open(testing::writePdf(folder / "a.pdf", testing::letterPages(1)));
    // The options are encryption, password and whether to write compactly. The password has
    // letters outside ASCII, so its encoding must agree between saving and unlocking.
    document.save(folder / "locked.pdf", {Encryption::Aes256, "s3cret ünï", false});
    Document locked = Document::open(folder / "locked.pdf");
    EXPECT_TRUE(locked.needsPassword());
    // A wrong password is an ordinary false, not an exception, and leaves the document open to
    // another try.
    EXPECT_FALSE(locked.authenticate("wrong"));
    EXPECT_TRUE(locked.authenticate("s3cret ünï"));
    EXPECT_NE(locked.pageText(0).find("Page 1"), std::string::npos);
}

TEST(PdfDocument, AStoppedSaveAbortsBetweenChunks) {
    TempFolder folder;
    Document document = Document::create();
    // Each page holds 600 × 600 × 3 samples, about a megabyte that hardly compresses, so the save
    // is long enough to report progress at least three times.
    const auto samples = noise(600, 600, 3);
    for (int page = 0; page < 4; ++page)
        document.addImagePage(Image::fromPixels(600, 600, 3, samples), {600, 600}, {0, 0, 600, 600});
    int calls = 0;
    try {
        // Returning false stops the save. The first two calls make calls 1 and 2 and let it go on;
        // the third makes it 3 and ends it.
        document.save(folder / "big.pdf", {}, [&](std::int64_t written) { return ++calls < 3 && written >= 0; });
        FAIL() << "the save ran to its end";
    } catch (const PdfFailure& failure) {
        EXPECT_EQ(failure.kind(), PdfFailure::Kind::Stopped);
    }
    // Still three: the check is not called again once it has said stop.
    EXPECT_EQ(calls, 3);
}

TEST(PdfDocument, RendersOntoWhiteAtTheAskedSize) {
    TempFolder folder;
    Document document = Document::create();
    std::vector<std::uint8_t> black(10 * 10, 0);
    // A black square in the left half of a 200 × 100 point page.
    document.addImagePage(Image::fromPixels(10, 10, 1, black), {200, 100}, {0, 0, 100, 100});
    const Bitmap bitmap = document.render(0, 400, 200);
    ASSERT_EQ(bitmap.width(), 400);
    ASSERT_EQ(bitmap.height(), 200);
    const auto samples = bitmap.samples();
    // Samples run row by row, three to a pixel. At two pixels a point the square covers columns 0
    // to 199, so row 100, column 50 is inside it and column 350 is not.
    EXPECT_EQ(samples[(100 * 400 + 50) * 3], 0);     // inside the square
    EXPECT_EQ(samples[(100 * 400 + 350) * 3], 255);  // the white right half
}

TEST(PdfImage, AJpegIsEmbeddedAsItsOwnBytes) {
    TempFolder folder;
    Document page = Document::create();
    const auto samples = noise(64, 48, 3);
    page.addImagePage(Image::fromPixels(64, 48, 3, samples), {64, 48}, {0, 0, 64, 48});
    // The JPEG is made by drawing a page, so the test needs no picture file of its own.
    page.render(0, 64, 48).writeJpeg(folder / "photo.jpg", 80);
    const std::string jpeg = testing::readFile(folder / "photo.jpg");

    const Image image = Image::load(folder / "photo.jpg");
    EXPECT_TRUE(image.isJpeg());
    EXPECT_EQ(image.width(), 64);
    EXPECT_EQ(image.height(), 48);
    Document document = Document::create();
    document.addImagePage(image, {64, 48}, {0, 0, 64, 48});
    document.save(folder / "photo.pdf", {});
    // The JPEG must appear in the PDF as one unbroken run of bytes, which proves it was neither
    // encoded anew nor compressed a second time.
    EXPECT_NE(testing::readFile(folder / "photo.pdf").find(jpeg), std::string::npos);
}

TEST(PdfImage, AnUnknownFormatIsUnsupported) {
    TempFolder folder;
    try {
        Image::load(folder.file("notes.png", "not an image"));
        FAIL();
    } catch (const PdfFailure& failure) {
        EXPECT_EQ(failure.kind(), PdfFailure::Kind::Unsupported);
    }
}

TEST(PdfDocument, ReworkShrinksSharpPicturesAndLeavesTextAlone) {
    TempFolder folder;
    Document scanned = Document::create();
    // 1200 × 1200 pixels shown on 2 × 2 inches: 600 dpi, far above 150.
    scanned.addImagePage(Image::fromPixels(1200, 1200, 3, noise(1200, 1200, 3)), {144, 144}, {0, 0, 144, 144});
    scanned.save(folder / "scan.pdf", {Encryption::Keep, {}, true});
    Document reopened = Document::open(folder / "scan.pdf");
    // The result is the number of pictures changed, here the only one.
    EXPECT_EQ(reopened.reworkPictures({}, {}), 1);
    reopened.save(folder / "smaller.pdf", {Encryption::Keep, {}, true});
    // At 150 dpi two inches need 300 × 300 pixels, a sixteenth of the original, so asking for less
    // than a quarter of the size leaves ample room.
    EXPECT_LT(std::filesystem::file_size(folder / "smaller.pdf") * 4, std::filesystem::file_size(folder / "scan.pdf"));
    EXPECT_EQ(Document::open(folder / "smaller.pdf").pageCount(), 1);

    Document text = Document::open(testing::writePdf(folder / "text.pdf", testing::letterPages(2)));
    EXPECT_EQ(text.reworkPictures({}, {}), 0);
}

TEST(PdfDocument, ReworkKeepsASoftMaskExactBesideItsPicture) {
    TempFolder folder;
    // Grey noise (mean 128), half see-through everywhere: on white it shows at a mean near 191.
    std::vector<std::uint8_t> pixels = noise(800, 400, 4);
    // Red, green and blue are made equal for grey, and the fourth sample, the alpha, is 128
    // throughout.
    for (std::size_t at = 0; at < pixels.size(); at += 4) {
        pixels[at + 1] = pixels[at + 2] = pixels[at];
        pixels[at + 3] = 128;
    }
    Document document = Document::create();
    // 800 pixels over 400 points are 144 dpi, so this picture is reworked although it is not
    // sharper than 150 dpi.
    document.addImagePage(Image::fromPixels(800, 400, 4, pixels), {400, 200}, {0, 0, 400, 200});
    document.save(folder / "alpha.pdf", {Encryption::Keep, {}, true});
    Document reopened = Document::open(folder / "alpha.pdf");
    // The mean over a small rendering compares looks without demanding equal pixels, which lossy
    // compression would not give.
    const auto meanOf = [](const Document& page) {
        const Bitmap bitmap = page.render(0, 100, 50);
        double sum = 0;
        for (std::uint8_t sample : bitmap.samples()) sum += sample;
        return sum / static_cast<double>(bitmap.samples().size());
    };
    // A mask applied twice would leave about a quarter of the grey and lift the mean from 191 to
    // about 223, far beyond the tolerance of 4 used below.
    const double before = meanOf(reopened);
    EXPECT_EQ(reopened.reworkPictures({}, {}), 1);
    reopened.save(folder / "smaller.pdf", {Encryption::Keep, {}, true});
    EXPECT_LT(std::filesystem::file_size(folder / "smaller.pdf") * 2, std::filesystem::file_size(folder / "alpha.pdf"));
    // The page looks as before: the mask applies once, over the new colours.
    EXPECT_NEAR(meanOf(Document::open(folder / "smaller.pdf")), before, 4);
}

TEST(PdfDocument, WorksOnSeveralThreadsAtOnce) {
    TempFolder folder;
    const auto file = testing::writePdf(folder / "a.pdf", testing::letterPages(3));
    std::vector<std::thread> threads;
    std::atomic<int> rendered = 0;
    for (int thread = 0; thread < 4; ++thread)
        threads.emplace_back([&] {
            // Each thread opens the file for itself; no Document is shared, only the atomic
            // counter.
            const Document document = Document::open(file);
            for (int page = 0; page < document.pageCount(); ++page)
                if (document.render(page, 120, 160).width() == 120) ++rendered;
        });
    for (auto& thread : threads) thread.join();
    // Four threads times three pages; a page missing or drawn at another width would leave the
    // count short.
    EXPECT_EQ(rendered, 12);
}

// Runs the work and gives back the kind of its PdfFailure. If nothing is thrown, the test is
// marked as failed on the spot, so the Failed returned then cannot pass for an expected one. Other
// exceptions go through to the test framework.
PdfFailure::Kind failureOf(const std::function<void()>& work) {
    try {
        work();
    } catch (const PdfFailure& failure) {
        return failure.kind();
    }
    ADD_FAILURE() << "no PdfFailure";
    return PdfFailure::Kind::Failed;
}

TEST(PdfObjectPacking, PacksAReadableFileAndRefusesTheRest) {
    TempFolder folder;
    const auto loose = testing::writePdf(folder / "loose.pdf", testing::letterPages(40));
    packObjects(loose, folder / "packed.pdf");
    // Forty pages bring many small objects, which is where packing them together saves most; the
    // copy must be under half the size.
    EXPECT_LT(std::filesystem::file_size(folder / "packed.pdf") * 2, std::filesystem::file_size(loose));
    const Document packed = Document::open(folder / "packed.pdf");
    ASSERT_EQ(packed.pageCount(), 40);
    EXPECT_NE(packed.pageText(39).find("Page 40"), std::string::npos);

    const WriteCheck stop = [](std::int64_t) { return false; };
    EXPECT_EQ(failureOf([&] { packObjects(loose, folder / "stopped.pdf", stop); }), PdfFailure::Kind::Stopped);
    // packed.pdf is already there from the first call, and packing refuses to replace it just as a
    // save does.
    EXPECT_EQ(failureOf([&] { packObjects(loose, folder / "packed.pdf"); }), PdfFailure::Kind::Failed);
    // Whatever qpdf would have to mend is left alone, so the copy can only be what MuPDF wrote.
    const auto broken = folder.file("broken.pdf", "%PDF-1.4\n1 0 obj << /Type /Catalog >> endobj\n");
    EXPECT_EQ(failureOf([&] { packObjects(broken, folder / "mended.pdf"); }), PdfFailure::Kind::Damaged);
    EXPECT_EQ(failureOf([&] { packObjects(folder.file("fake.pdf", "no PDF"), folder / "fake-packed.pdf"); }),
              PdfFailure::Kind::Damaged);
}

TEST(PdfDocument, CountsThePagesTheTreeReallyHolds) {
    TempFolder folder;
    using testing::Damage;
    Document inflated = Document::open(testing::writeDamagedPdf(folder / "inflated.pdf", Damage::InflatedCount));
    // The fixture claims a huge number of pages but holds one; the count has to come from walking
    // the tree, not from what the file says.
    ASSERT_EQ(inflated.pageCount(), 1);
    // A copy tells other readers the truth too.
    inflated.save(folder / "copy.pdf", {});
    EXPECT_EQ(testing::readFile(folder / "copy.pdf").find("2000000000"), std::string::npos);
    EXPECT_EQ(Document::open(folder / "copy.pdf").pageCount(), 1);

    // A document without pages opens normally and counts zero, whereas a tree that loops back on
    // itself is refused at opening.
    EXPECT_EQ(Document::open(testing::writeDamagedPdf(folder / "none.pdf", Damage::NoPages)).pageCount(), 0);
    EXPECT_EQ(failureOf([&] { Document::open(testing::writeDamagedPdf(folder / "loop.pdf", Damage::TreeLoop)); }),
              PdfFailure::Kind::Damaged);
}

TEST(PdfDocument, SavesStreamsWhoseLengthIsNoLength) {
    TempFolder folder;
    for (const auto damage : {testing::Damage::SelfLength, testing::Damage::NegativeLength}) {
        const auto file = testing::writeDamagedPdf(folder / "damaged.pdf", damage);
        // Plain and compact saves are both tried, as either has to cope with the bad length.
        for (const bool isCompact : {false, true}) {
            Document document = Document::open(file);
            // Damage number and mode go into the name, so the four saves do not meet an existing
            // file.
            const auto copy =
                folder / (std::to_string(static_cast<int>(damage)) + (isCompact ? "compact.pdf" : "plain.pdf"));
            document.save(copy, {Encryption::Keep, {}, isCompact});
            EXPECT_NE(Document::open(copy).pageText(0).find("Hello"), std::string::npos) << copy;
        }
        // Copying the page reads the stream the same way.
        Document single = Document::create();
        // The opened source is a temporary, gone by the next line, so the text must come from the
        // new document's own copy of the stream.
        single.appendPage(Document::open(file), 0);
        EXPECT_NE(single.pageText(0).find("Hello"), std::string::npos);
    }
}

TEST(PdfDocument, FollowsAReferenceChainLongerThanAThreadStackHolds) {
    // MuPDF's writer and page copier take a stack frame for each reference they follow: 150 000
    // of them overflow an ordinary 8 MB stack. A chain of a few thousand is followed on the
    // caller's own stack, as near the limit of that as it gets.
    for (const int chain : {150'000, 7'000}) {
        SCOPED_TRACE(chain);
        TempFolder folder;
        std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Chain 4 0 R >>"};
        // Objects 1 to 3 are fixed, so the chain starts at 4 and each array refers to the next
        // number. With 7 000 links it runs from 4 to 7003, and the null added below is object
        // 7004, which ends it.
        for (int number = 4; number < 4 + chain; ++number) objects.push_back("[" + std::to_string(number + 1) + " 0 R]");
        objects.push_back("null");
        const auto file = folder.file("chain.pdf", testing::pdfFromObjects(objects));

        Document document = Document::open(file);
        // The compact save sends the chain through the writer, and appendAllPages below sends it
        // through the page copier; both have to come back without exhausting the stack.
        document.save(folder / "compact.pdf", {Encryption::Keep, {}, true});
        Document copy = Document::create();
        copy.appendAllPages(document);
        copy.save(folder / "copy.pdf", {});
        EXPECT_EQ(Document::open(folder / "compact.pdf").pageCount(), 1);
        EXPECT_EQ(Document::open(folder / "copy.pdf").pageCount(), 1);
    }
}

TEST(PdfDocument, ASaveTellsABrokenDocumentFromAFailedFile) {
    TempFolder folder;
    Document broken = Document::open(testing::writeDamagedPdf(folder / "broken.pdf", testing::Damage::BrokenObject));
    // The target is a fresh name, so the failure can only come from the document's own broken
    // object.
    EXPECT_EQ(failureOf([&] { broken.save(folder / "out.pdf", {}); }), PdfFailure::Kind::Damaged);
    Document good = Document::open(testing::writePdf(folder / "good.pdf", testing::letterPages(1)));
    // Here the document is sound and the target is the trouble: the file it was opened from
    // already exists.
    EXPECT_EQ(failureOf([&] { good.save(folder / "good.pdf", {}); }), PdfFailure::Kind::Failed);
}

TEST(PdfDocument, MeasuresAndDrawsEitherBox) {
    TempFolder folder;
    const auto file = folder.file("cropped.pdf", testing::croppedPdf());
    const Document document = Document::open(file);
    // Without a box named, the size is that of the cropped, visible part: 100 points, against 200
    // for the whole sheet.
    EXPECT_DOUBLE_EQ(document.pageSize(0).width, 100);
    EXPECT_DOUBLE_EQ(document.pageSize(0, PageBox::Media).width, 200);
    const Bitmap sheet = document.render(0, 200, 200, PageBox::Media);
    // One pixel a point: row 175 from the top is about 25 points above the bottom edge, where the
    // square lies.
    EXPECT_EQ(sheet.samples()[(175 * 200 + 25) * 3], 0);  // the square, y counted from the top
    EXPECT_EQ(sheet.samples()[(100 * 200 + 100) * 3], 255);
    const Bitmap visible = document.render(0, 100, 100);
    const auto samples = visible.samples();
    // If even the darkest sample is 255, the whole visible part is white, so nothing of the square
    // outside the crop has leaked in.
    EXPECT_EQ(*std::min_element(samples.begin(), samples.end()), 255);
}

TEST(PdfDocument, ReworkLeavesAPictureClaimingBillionsOfPixelsAlone) {
    TempFolder folder;
    // Scales the picture's unit square to 200 × 200 points. The claimed 60000 pixels would then be
    // 21600 dpi, so sharpness alone would mark it for shrinking.
    const std::string content = "q 200 0 0 200 0 0 cm /Im1 Do Q";
    const auto file = folder.file(
        "huge.pdf",
        testing::pdfFromObjects(
            {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /XObject << /Im1 5 0 R >> >> "
             "/Contents 4 0 R >>",
             "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
             "<< /Type /XObject /Subtype /Image /Width 60000 /Height 60000 /ColorSpace /DeviceRGB "
             "/BitsPerComponent 8 /Filter /FlateDecode /Length 10 >>\nstream\n0123456789\nendstream"}));
    Document document = Document::open(file);
    // 60000 × 60000 pixels of three bytes would unpack to 10.8 billion bytes, with only ten bytes
    // of stream behind them. The picture is passed over and not counted, and the save below still
    // has to succeed with it inside.
    EXPECT_EQ(document.reworkPictures({}, {}), 0);
    document.save(folder / "out.pdf", {Encryption::Keep, {}, true});
    EXPECT_EQ(Document::open(folder / "out.pdf").pageCount(), 1);
}

}  // namespace
}  // namespace quarrix::pdf
