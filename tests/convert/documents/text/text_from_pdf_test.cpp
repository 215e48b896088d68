/*
 * Writes small PDFs into a temporary folder and checks what TextOps::textFromPDF returns or throws
 * for them. A page whose own text layer is long enough is taken as it stands; other pages go
 * through recognition of their picture, and the layer is the fallback when that finds nothing. The
 * page texts are then joined, with headings once there is more than one page. The failing inputs
 * are told apart by the kind of the ToolError and, for damaged files, by its payload.
 */
#include <gtest/gtest.h>

#include "catalog/tool_error.h"
#include "convert/documents/text/text_ops.h"
#include "support/mini_pdf.h"
#include "support/pdf_fixtures.h"
#include "support/temp_folder.h"
#include "support/text_picture.h"

namespace quarrix {
namespace {

using namespace quarrix::testing;

// A scanned page: the picture of `text` at 150 dpi filling a page of its own size.
TEST(TextOpsPDF, TextPagesKeepTheirLayerAndScannedPagesAreRecognisedUnderHeadings) {
    TempFolder folder;
    MiniPage textPage;
    textPage.text = "This page has a real text layer\nwith more than twenty characters";
    const auto file = folder / "mixed.pdf";
    writeMiniPdf(file, {textPage, scannedPage(folder.path(), "one", "Scanned page one\nwith two lines"),
                        scannedPage(folder.path(), "two", "Second scanned page", 90)});
    std::vector<double> fractions;
    const auto text = TextOps::textFromPDF(file, nullptr, [&](double f) { fractions.push_back(f); });
    EXPECT_EQ(text,
              "--- Page 1 ---\nThis page has a real text layer\nwith more than twenty characters\n\n"
              "--- Page 2 ---\nScanned page one\nwith two lines\n\n"
              "--- Page 3 ---\nSecond scanned page");
    // Progress is reported before each page as index / count, so three pages give 0, 1/3 and 2/3
    // and no closing 1.0. The vectors compare doubles exactly, so the fractions must come from
    // that same division.
    EXPECT_EQ(fractions, (std::vector<double>{0.0, 1.0 / 3, 2.0 / 3}));
}

TEST(TextOpsPDF, TwentyCharactersOfLayerAreEnoughNineteenAreNot) {
    TempFolder folder;
    // Each page shows "Hello world" as a picture and holds an invisible layer of its own.
    struct Case {
        const char* name;
        std::string layer;
        bool isPictureBlank;
        std::string expected;
    };
    // The limit counts spaces too: 7 + 1 + 6 + 1 + 5 = 20 characters against 8 + 1 + 10 = 19.
    const Case cases[] = {
        {"20 characters: the layer", "Exactly twenty chars", false, "Exactly twenty chars"},
        {"19 characters: recognised", "Nineteen characters", false, "Hello world"},
        {"short layer, nothing recognised: the layer", "Page 7", true, "Page 7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty MiniPage has no picture, so recognition finds nothing and the six characters of
        // the layer are better than no text.
        MiniPage page = c.isPictureBlank ? MiniPage{} : scannedPage(folder.path(), "hello", "Hello world");
        page.text = c.layer;
        page.isTextInvisible = true;
        const auto file = folder / "page.pdf";
        // The cases share one file name, so the page of the case before is removed first. On the
        // first pass there is no file, which remove reports by returning false, not by throwing.
        std::filesystem::remove(file);
        writeMiniPdf(file, {page});
        // One page: its text alone, without a heading.
        EXPECT_EQ(TextOps::textFromPDF(file, nullptr, {}), c.expected);
    }
}

TEST(TextOpsPDF, PagesWithoutAnyTextKeepTheirHeading) {
    TempFolder folder;
    const auto file = folder / "blank.pdf";
    MiniPage textPage;
    textPage.text = "A page with enough words on it";
    // The blank page adds an empty text between the line feed after its heading and the two that
    // separate pages, which makes three in a row.
    writeMiniPdf(file, {MiniPage{}, textPage});
    EXPECT_EQ(TextOps::textFromPDF(file, nullptr, {}),
              "--- Page 1 ---\n\n\n--- Page 2 ---\nA page with enough words on it");
}

TEST(TextOpsPDF, StopUnreadableAndLocked) {
    TempFolder folder;
    MiniPage textPage;
    textPage.text = "A page with enough words on it";
    writeMiniPdf(folder / "doc.pdf", {textPage, textPage});
    JobControl control;
    // Cancelled before the call, so the very first check of the control has to end the work.
    control.cancel();
    try {
        TextOps::textFromPDF(folder / "doc.pdf", &control, {});
        FAIL() << "not stopped";
    } catch (const ToolError& error) {
        EXPECT_EQ(error.kind(), ToolError::Kind::Stopped);
    }
    const auto broken = folder.file("broken.pdf", "%PDF-1.4 nothing else");
    try {
        TextOps::textFromPDF(broken, nullptr, {});
        FAIL() << "read a broken file";
    } catch (const ToolError& error) {
        EXPECT_EQ(error.kind(), ToolError::Kind::Unreadable);
        // The payload is the bare file name, without the folder.
        EXPECT_EQ(error.payload(), "broken.pdf");
    }
    const auto locked = folder / "locked.pdf";
    // Encrypting a copy of the readable doc.pdf leaves the password as the one obstacle. The
    // assertion ends the test if qpdf fails, since the call below would otherwise meet a missing
    // file instead of a locked one.
    ASSERT_EQ(std::system(("qpdf --encrypt secret secret 256 -- " + (folder / "doc.pdf").string() + " " +
                           locked.string())
                              .c_str()),
              0);
    try {
        TextOps::textFromPDF(locked, nullptr, {});
        FAIL() << "read a locked file";
    } catch (const ToolError& error) {
        EXPECT_EQ(error.kind(), ToolError::Kind::LockedPDF);
    }
}

TEST(TextOpsPDF, ReadsThePagesATreeReallyHoldsAndRefusesALoop) {
    TempFolder folder;
    // Claims two billion pages over one: read in one pass, not page by missing page.
    const auto inflated = writeDamagedPdf(folder / "inflated.pdf", Damage::InflatedCount);
    // The missing heading shows that the number of pages found counts here, not the number
    // claimed.
    EXPECT_EQ(TextOps::textFromPDF(inflated, nullptr, {}), "Hello");
    try {
        TextOps::textFromPDF(writeDamagedPdf(folder / "loop.pdf", Damage::TreeLoop), nullptr, {});
        FAIL() << "read a looping page tree";
    } catch (const ToolError& error) {
        EXPECT_EQ(error.kind(), ToolError::Kind::Unreadable);
        EXPECT_EQ(error.payload(), "loop.pdf");
    }
}

}  // namespace
}  // namespace quarrix
