/*
 * Runs PDFOps::makeSearchable on small PDFs made in a temporary folder and judges the result from
 * outside: pdftotext tells whether a page carries text, pdftoppm whether it still looks the same,
 * and qpdf whether the file is sound. Scanned pages must gain text, pages that have text must keep
 * just what they had, and a stopped or failed run must leave no output. The command line tools
 * have to be installed, since their printed output is what gets compared.
 */
#include "convert/documents/pdf/make_searchable.h"

#include <gtest/gtest.h>

#include "catalog/tool_error.h"
#include "support/mini_pdf.h"
#include "support/pdf_fixtures.h"
#include "support/shell.h"
#include "support/temp_folder.h"
#include "support/text_picture.h"

namespace quarrix {
namespace {

using namespace quarrix::testing;

// Pages count from 1 here, as poppler counts them. Error output is joined to the text, so a tool
// that fails shows its message in the failed expectation.
std::string pageText(const std::filesystem::path& pdf, int page) {
    const auto number = std::to_string(page);
    return testing::commandOutput("pdftotext -f " + number + " -l " + number + " '" + pdf.string() + "' - 2>&1");
}

// The page drawn by poppler at 100 dpi as raw PPM bytes.
std::string pagePixels(const std::filesystem::path& pdf, int page) {
    const auto number = std::to_string(page);
    return testing::commandOutput("pdftoppm -r 100 -f " + number + " -l " + number + " '" + pdf.string() + "' 2>&1");
}

TEST(MakeSearchable, ScannedPagesBecomeSearchableAndLookTheSame) {
    TempFolder folder;
    const auto source = folder / "scan.pdf";
    writeMiniPdf(source, {scannedPage(folder.path(), "one", "Invoice number 4711\nTotal amount due"),
                          scannedPage(folder.path(), "two", "Second page upright", 90)});
    // The scan must start without readable text, or the searches below would succeed with no
    // recognition done.
    ASSERT_EQ(pageText(source, 1).find("Invoice"), std::string::npos);
    const auto output = folder / "scan-searchable.pdf";
    std::vector<double> fractions;
    PDFOps::makeSearchable(source, output, nullptr, [&](double f) { fractions.push_back(f); });

    EXPECT_NE(pageText(output, 1).find("Invoice number 4711"), std::string::npos) << pageText(output, 1);
    EXPECT_NE(pageText(output, 1).find("Total amount due"), std::string::npos);
    EXPECT_NE(pageText(output, 2).find("Second page upright"), std::string::npos) << pageText(output, 2);
    for (int page : {1, 2}) {
        SCOPED_TRACE(page);
        const auto before = pagePixels(source, page);
        // A failed pdftoppm prints a short message, and comparing two messages would prove nothing
        // about the pages.
        ASSERT_GT(before.size(), 1000u);
        // Compared inside EXPECT_TRUE so that a mismatch doesn't print the raw picture bytes.
        EXPECT_TRUE(before == pagePixels(output, page)) << "the page looks different";
    }
    EXPECT_EQ(testing::commandOutput("qpdf --check '" + output.string() + "' >/dev/null 2>&1; echo $?"), "0\n");
    ASSERT_FALSE(fractions.empty());
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
    // Reports may repeat a value but not go back, and the last one stays below 1.0: the end is
    // told by the call returning.
    EXPECT_LT(fractions.back(), 1.0);
}

TEST(MakeSearchable, APageWithTextGetsNoSecondLayer) {
    TempFolder folder;
    MiniPage textPage;
    textPage.text = "Already searchable text";
    const auto source = folder / "mixed.pdf";
    writeMiniPdf(source, {textPage, scannedPage(folder.path(), "scan", "Hello world")});
    const auto output = folder / "mixed-searchable.pdf";
    PDFOps::makeSearchable(source, output, nullptr, {});
    EXPECT_EQ(pageText(output, 1), pageText(source, 1));
    EXPECT_NE(pageText(output, 2).find("Hello world"), std::string::npos);
    // Made searchable twice, nothing changes in the text.
    const auto again = folder / "again.pdf";
    // Both pages carry text by now, so a layer added again would make page 2 read its words twice.
    PDFOps::makeSearchable(output, again, nullptr, {});
    EXPECT_EQ(pageText(again, 2), pageText(output, 2));
}

TEST(MakeSearchable, StoppedOrUnreadableLeavesNothing) {
    TempFolder folder;
    const auto source = folder / "scan.pdf";
    writeMiniPdf(source, {scannedPage(folder.path(), "one", "Hello world")});
    JobControl control;
    // Cancelled before the call, so the result doesn't depend on how fast recognition runs.
    control.cancel();
    EXPECT_THROW(PDFOps::makeSearchable(source, folder / "out.pdf", &control, {}), ToolError);
    const auto broken = folder.file("broken.pdf", "not a pdf");
    try {
        PDFOps::makeSearchable(broken, folder / "out.pdf", nullptr, {});
        FAIL() << "read a broken file";
    } catch (const ToolError& error) {
        EXPECT_EQ(error.kind(), ToolError::Kind::Unreadable);
    }
    // One check serves both calls above, as they share the output path.
    EXPECT_FALSE(std::filesystem::exists(folder / "out.pdf"));
    // A document MuPDF can open but not write is as unreadable as one it cannot open.
    const auto unwritable = writeDamagedPdf(folder / "unwritable.pdf", Damage::BrokenObject);
    try {
        PDFOps::makeSearchable(unwritable, folder / "out.pdf", nullptr, {});
        FAIL() << "wrote a broken document";
    } catch (const ToolError& error) {
        EXPECT_EQ(error.kind(), ToolError::Kind::Unreadable);
        // The payload is the bare file name, without its folder.
        EXPECT_EQ(error.payload(), "unwritable.pdf");
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "out.pdf"));
}

TEST(MakeSearchable, AnInflatedPageCountEndsAfterTheRealPages) {
    TempFolder folder;
    const auto source = writeDamagedPdf(folder / "inflated.pdf", Damage::InflatedCount);
    PDFOps::makeSearchable(source, folder / "out.pdf", nullptr, {});
    EXPECT_TRUE(pageText(folder / "out.pdf", 1).find("Hello") != std::string::npos);
}

}  // namespace
}  // namespace quarrix
