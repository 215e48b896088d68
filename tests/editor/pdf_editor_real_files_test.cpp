// PDFs that no one here wrote: the manuals that Debian's packages install. Each one opens, takes
// marks on every page, and its copies (flattened and not) read cleanly in qpdf, poppler and MuPDF.
#include "editor_fixtures.h"

#include <gtest/gtest.h>

namespace quarrix::testing {
namespace {

using editor::Mode;
using editor::PdfEditor;

// Installed by the project's package list; a missing one is skipped.
std::vector<std::filesystem::path> realPdfs(const TempFolder& folder) {
    const std::vector<std::filesystem::path> candidates = {
        "/usr/share/doc/libtasn1-doc/libtasn1.pdf",
        "/usr/share/doc/shared-mime-info/shared-mime-info-spec.pdf",
        "/usr/share/doc/libimage-exiftool-perl/html/MIE1.1-20070121.pdf",
        "/usr/share/doc/zlib1g-dev/crc-doc.1.0.pdf.gz",
    };
    std::vector<std::filesystem::path> files;
    for (const auto& candidate : candidates) {
        if (!std::filesystem::exists(candidate)) continue;
        if (candidate.extension() != ".gz") {
            files.push_back(candidate);
            continue;
        }
        const auto unpacked = folder / candidate.stem();
        commandOutput("gunzip -c " + quoted(candidate) + " > " + quoted(unpacked));
        files.push_back(unpacked);
    }
    return files;
}

// What a reader says about a file on standard error, and whether it failed (MuPDF's note that
// it was built without colour management is about the reader, not the file).
std::string complaints(const std::string& command) {
    return commandOutput("{ " + command + " 2>&1 >/dev/null || echo FAILED; } | grep -v 'ICC support is not available'");
}

void markEveryPage(PdfEditor& editor) {
    int number = 0;
    for (const auto& page : editor.pages()) {
        const pdf::Rect& box = page->box;
        const double x = box.x + box.width * 0.2;
        const double y = box.y + box.height * 0.5;
        editor.setMode(Mode::Rectangle);
        editor.addShape({x, y, 60, 40}, page);
        editor.addInk({{x, y}, {x + 30, y + 20}, {x + 60, y}}, page);
        // The page's first line of text, highlighted.
        auto selection = editor.selectText(page, {box.x, box.y + box.height}, page, {box.x + box.width, box.y});
        if (selection.lines.size() > 1) selection.lines.resize(1);
        editor.setSelection(selection);
        if (editor.hasTextSelection()) editor.markSelection(Mode::Highlight);
        editor.addTextBox("Checked " + std::to_string(++number), {x, y - 20}, page, 12, {0, 0, 1, 1});
    }
    editor.setMode(Mode::Select);
}

TEST(PdfEditorRealFiles, ManualsTakeMarksOnEveryPageAndTheirCopiesReadCleanly) {
    TempFolder unpacked;
    const auto files = realPdfs(unpacked);
    if (files.empty()) GTEST_SKIP() << "no PDF manuals installed";
    for (const auto& file : files) {
        SCOPED_TRACE(file.string());
        EditorFixture fixture;
        PdfEditor& editor = fixture.open(file);
        ASSERT_TRUE(fixture.editor);
        ASSERT_TRUE(fixture.dialogs.alerts.empty());
        markEveryPage(editor);
        const size_t pageCount = editor.pages().size();
        const bool hasBookmarks = qdfText(file).find("/Outlines") != std::string::npos;
        for (const bool flatten : {false, true}) {
            editor.setFlatten(flatten);
            const auto copy = fixture.folder / (flatten ? "Flat.pdf" : "Loose.pdf");
            editor.saveCopy(copy);
            ASSERT_TRUE(fixture.dialogs.alerts.empty()) << fixture.dialogs.alerts[0].message;
            const std::string check = qpdfShow("--check", copy);
            EXPECT_NE(check.find("No syntax or stream encoding errors found"), std::string::npos) << check;
            EXPECT_EQ(check.find("WARNING"), std::string::npos) << check;
            const std::string last = std::to_string(pageCount);
            for (const std::string& page : {std::string("1"), last})
                EXPECT_EQ(complaints("pdftoppm -r 10 -png -f " + page + " -l " + page + " " + quoted(copy) + " " +
                                     quoted(fixture.folder / "page")), "");
            EXPECT_EQ(complaints("mutool draw -q -r 10 -o /dev/null " + quoted(copy)), "");

            EditorFixture reopened;
            reopened.tryOpen(copy);
            ASSERT_TRUE(reopened.editor);
            EXPECT_EQ(reopened.editor->pages().size(), pageCount);
            const std::string objects = qdfText(copy);
            // Flattening draws our marks and the form fields in; links stay links.
            if (flatten) {
                for (const std::string subtype : {"/Highlight", "/Ink", "/Square", "/FreeText", "/Widget"})
                    EXPECT_EQ(objects.find("/Subtype " + subtype), std::string::npos) << subtype;
            } else {
                EXPECT_NE(objects.find("/Annots"), std::string::npos);
            }
            EXPECT_EQ(objects.find("/Subtype /Link") != std::string::npos,
                      qdfText(file).find("/Subtype /Link") != std::string::npos);
            EXPECT_EQ(objects.find("/Outlines") != std::string::npos, hasBookmarks);
            if (flatten) {
                const std::string text = pdfTextOf(copy);
                size_t boxes = 0;
                for (size_t at = 0; (at = text.find("Checked", at)) != std::string::npos; ++at) ++boxes;
                EXPECT_EQ(boxes, pageCount);
            }
        }
    }
}

TEST(PdfEditorRealFiles, LinksOfAnInsertedManualStillLeadSomewhere) {
    const std::filesystem::path manual = "/usr/share/doc/libtasn1-doc/libtasn1.pdf";  // links by named destinations
    if (!std::filesystem::exists(manual)) GTEST_SKIP() << "libtasn1-doc is not installed";
    EditorFixture fixture;
    PdfEditor& editor = fixture.open("Cover.pdf", letterPages(1));
    editor.insertPages({manual}, 1);
    editor.setFlatten(false);
    editor.saveCopy(fixture.folder / "Bound.pdf");
    ASSERT_TRUE(fixture.dialogs.alerts.empty());
    EXPECT_EQ(complaints("mutool draw -q -r 10 -o /dev/null " + quoted(fixture.folder / "Bound.pdf")), "");
    EXPECT_NE(qdfText(fixture.folder / "Bound.pdf").find("/Link"), std::string::npos);
}

}  // namespace
}  // namespace quarrix::testing
