// The text-recognition tools end to end through the real binary, on generated pictures and PDFs.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>

#include "support/mini_pdf.h"
#include "support/shell.h"
#include "support/temp_folder.h"
#include "support/text_picture.h"

namespace quarrix {
namespace {

using namespace quarrix::testing;

// The status stays -1 when the run didn't end normally, so it can't be mistaken for a real exit
// code.
struct Transcript {
    std::string out;
    int status = -1;
};

// The tool's name and options go into the command unquoted, so the shell splits "images-to-pdf
// --ocr" into separate arguments. File paths are put in single quotes and must not contain one.
Transcript runTool(const std::string& toolAndOptions, const std::vector<std::filesystem::path>& files) {
    TempFolder streams;
    std::string command = std::string("'") + QUARRIX_BINARY + "' --cli " + toolAndOptions;
    for (const auto& file : files) command += " '" + file.string() + "'";
    command += " >'" + (streams / "out").string() + "' 2>/dev/null </dev/null";
    const int raw = std::system(command.c_str());
    return {readFile(streams / "out"), WIFEXITED(raw) ? WEXITSTATUS(raw) : -1};
}

TEST(OcrTools, ExtractTextWritesTheWordsAndCountsThem) {
    TempFolder folder;
    ASSERT_TRUE(makeTextPicture(folder / "hello.png", "Hello world"));
    // A black picture turned to its negative gives a plain white one, with nothing on it to
    // recognise.
    ASSERT_EQ(std::system(("vips black '" + (folder / "b.v").string() + "' 60 40 && vips invert '" +
                           (folder / "b.v").string() + "' '" + (folder / "blank.png").string() + "'")
                              .c_str()),
              0);
    // The PDF mixes a page that has real text with two that are only pictures, so one file needs
    // both ways of getting at its words.
    MiniPage textPage;
    textPage.text = "This page has a real text layer";
    writeMiniPdf(folder / "mixed.pdf", {textPage, scannedPage(folder.path(), "one", "Scanned page one"),
                                        scannedPage(folder.path(), "two", "Second scanned page", 90)});

    const auto transcript = runTool("extract-text", {folder / "hello.png", folder / "blank.png", folder / "mixed.pdf"});
    EXPECT_EQ(readFile(folder / "hello.txt"), "Hello world");
    EXPECT_NE(transcript.out.find("hello.png → " + (folder / "hello.txt").string() + "  (2 words)"), std::string::npos)
        << transcript.out;
    EXPECT_NE(transcript.out.find("blank.png: No text found"), std::string::npos) << transcript.out;
    EXPECT_FALSE(std::filesystem::exists(folder / "blank.txt"));
    // Pages are joined in order under their headings, with no line break at the end. Each heading
    // counts as four words, dashes included: 12 for three headings, plus 7, 3 and 3 for the pages,
    // gives the 25 reported below.
    EXPECT_EQ(readFile(folder / "mixed.txt"),
              "--- Page 1 ---\nThis page has a real text layer\n\n--- Page 2 ---\nScanned page one\n\n"
              "--- Page 3 ---\nSecond scanned page");
    // The page headings are words of the written text too.
    EXPECT_NE(transcript.out.find("(25 words)"), std::string::npos) << transcript.out;
}

TEST(OcrTools, ExtractTextNeverOverwrites) {
    TempFolder folder;
    ASSERT_TRUE(makeTextPicture(folder / "hello.png", "Hello world"));
    folder.file("hello.txt", "keep me");
    const auto transcript = runTool("extract-text", {folder / "hello.png"});
    // Finding the name taken is no failure: the text goes to the next free name.
    EXPECT_EQ(transcript.status, 0) << transcript.out;
    EXPECT_EQ(readFile(folder / "hello.txt"), "keep me");
    EXPECT_EQ(readFile(folder / "hello 2.txt"), "Hello world");
}

TEST(OcrTools, OcrPdfMakesScansSearchableWithoutChangingHowTheyLook) {
    TempFolder folder;
    const auto scan = folder / "scan.pdf";
    writeMiniPdf(scan, {scannedPage(folder.path(), "one", "Invoice number 4711"),
                        scannedPage(folder.path(), "two", "Payment received", 90)});
    const auto transcript = runTool("ocr-pdf", {scan});
    const auto output = folder / "scan-searchable.pdf";
    ASSERT_EQ(transcript.status, 0) << transcript.out;
    ASSERT_TRUE(std::filesystem::exists(output)) << transcript.out;
    // The pages start out as pictures, so words found here come from the text the tool added. The
    // final dash sends the text to standard output.
    const auto text = testing::commandOutput("pdftotext '" + output.string() + "' -");
    EXPECT_NE(text.find("Invoice number 4711"), std::string::npos) << text;
    EXPECT_NE(text.find("Payment received"), std::string::npos) << text;
    for (const char* page : {"1", "2"}) {
        SCOPED_TRACE(page);
        // The same number as first and last page draws just that page, and without an output name
        // pdftoppm writes the picture to standard output.
        const std::string render = std::string("pdftoppm -r 100 -f ") + page + " -l " + page + " '";
        const auto before = testing::commandOutput(render + scan.string() + "'");
        // If drawing failed, both results would be empty and therefore equal. This makes sure
        // there is a picture to compare.
        ASSERT_GT(before.size(), 1000u);
        // Compares byte for byte, but through a plain condition, so a mismatch doesn't print two
        // whole pictures into the log.
        EXPECT_TRUE(before == testing::commandOutput(render + output.string() + "'")) << "the page looks different";
    }
}

TEST(OcrTools, ImagesToPdfWithOcrGivesASearchablePdf) {
    TempFolder folder;
    ASSERT_TRUE(makeTextPicture(folder / "in/first.png", "Quarterly report"));
    ASSERT_TRUE(makeTextPicture(folder / "in/second.png", "Signed contract"));
    // One PDF for all pictures, and one PDF per picture.
    const auto combined = runTool("images-to-pdf --ocr", {folder / "in/first.png", folder / "in/second.png"});
    ASSERT_EQ(combined.status, 0) << combined.out;
    // The second picture is used again. Its PDF is named second.pdf after the picture, so it
    // doesn't meet the Images.pdf of the first run, and both can be read afterwards.
    const auto single = runTool("images-to-pdf --ocr --one-per-image", {folder / "in/second.png"});
    ASSERT_EQ(single.status, 0) << single.out;
    const auto combinedText = testing::commandOutput("pdftotext '" + (folder / "in/Images.pdf").string() + "' -");
    EXPECT_NE(combinedText.find("Quarterly report"), std::string::npos) << combined.out << combinedText;
    EXPECT_NE(combinedText.find("Signed contract"), std::string::npos) << combinedText;
    EXPECT_NE(testing::commandOutput("pdftotext '" + (folder / "in/second.pdf").string() + "' -").find("Signed contract"),
              std::string::npos)
        << single.out;
    // When recognition fails, the PDF is kept and the summary says so, so the summary is checked
    // as well as the words.
    EXPECT_EQ(combined.out.find("made without searchable text"), std::string::npos) << combined.out;
}

// A 20000 × 20000 scan (a few hundred kilobytes as PNG) would take gigabytes at full size: it is
// recognised shrunk while decoding, as a large PDF page is drawn smaller, and its words still read.
TEST(OcrTools, ExtractTextReadsAHugePictureWithinBoundedMemory) {
    TempFolder folder;
    ASSERT_TRUE(makeTextPicture(folder / "words.png", "Huge scan", 1800));
    const auto huge = folder / "huge.png";
    // Places the small picture 3000 pixels from the left and top of a white canvas. The size comes
    // almost entirely from blank area, which PNG packs into little space.
    ASSERT_EQ(std::system(("vips embed " + shellQuoted(folder / "words.png") + " " + shellQuoted(huge) +
                           " 3000 3000 20000 20000 --extend white >/dev/null 2>&1")
                              .c_str()),
              0);

    const auto transcript = runTool("extract-text", {huge});
    EXPECT_EQ(transcript.status, 0) << transcript.out;
    EXPECT_EQ(readFile(folder / "huge.txt"), "Huge scan");
    rusage usage{};
    // Covers the child processes this test program has waited for, including vips above and those
    // of tests run earlier in the same process. The value is the peak of the largest single
    // process, not a sum.
    ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &usage), 0);
    // Linux reports this peak in kilobytes.
    const long peakMegabytes = usage.ru_maxrss / 1024;
    EXPECT_LT(peakMegabytes, 2000) << "at full size the picture alone is 1.6 GB, four bytes a pixel";
}

}  // namespace
}  // namespace quarrix
