/*
 * Drives a PDF editor through its page operations (rotate, delete, move, insert, extract) on small
 * generated documents and checks the result in three places: the editor's page list, the undo
 * stack and the alerts or notices shown to the user. A fresh fixture per test owns the temporary
 * folder, undo stack and recorded dialogs. Files written to disk are read back through qpdf, so
 * those checks don't rely on the editor's own view.
 */
#include "editor_fixtures.h"

#include <gtest/gtest.h>

namespace quarrix::testing {
namespace {

using editor::PdfEditor;

int pageCountOf(const std::filesystem::path& file) {
    // The leading "0" keeps std::stoi from throwing when qpdf prints nothing: a failed run counts
    // as 0 pages, while "4" becomes "04" and still parses as decimal 4.
    return std::stoi("0" + commandOutput("qpdf --show-npages " + quoted(file) + " 2>/dev/null"));
}

TEST(PdfEditorPages, RotationWrapsAndUndoRestoresTheExactValue) {
    EditorFixture fixture;
    PdfEditor& editor = fixture.open("A.pdf", letterPages(2));
    const auto page = editor.pages()[0];
    editor.rotate(page, -90);
    EXPECT_EQ(page->rotation, 270);
    // 270 + 90 reaches 360, which must be stored as 0; the undo below then has to bring back 270,
    // not -90.
    editor.rotate(page, 90);
    EXPECT_EQ(page->rotation, 0);
    fixture.undo.undo();
    EXPECT_EQ(page->rotation, 270);
    EXPECT_EQ(fixture.undo.redoActionName(), "Rotate Page");
}

TEST(PdfEditorPages, DeleteMoveAndTheirUndo) {
    EditorFixture fixture;
    PdfEditor& editor = fixture.open("A.pdf", letterPages(10));
    const auto pages = editor.pages();
    editor.deletePage(pages[3]);
    EXPECT_EQ(editor.pages().size(), 9u);
    fixture.undo.undo();
    EXPECT_EQ(editor.pages()[3], pages[3]);
    fixture.undo.redo();
    EXPECT_EQ(fixture.undo.undoActionName(), "Delete Page");

    const bool couldUndo = fixture.undo.canUndo();
    // The stack is emptied first so that the three moves below, none of which changes the order,
    // can be shown to register no undo step.
    fixture.undo.removeAll();
    editor.move(editor.pages().front(), -1);
    editor.move(editor.pages().back(), 1);
    editor.movePages({2}, 2);
    EXPECT_TRUE(couldUndo);
    EXPECT_FALSE(fixture.undo.canUndo());

    // The target counts positions before the moved pages are taken out: two pages leave from ahead
    // of position 4, so they land at 2 and 3.
    editor.movePages({0, 1}, 4);
    EXPECT_EQ(editor.pages()[2], pages[0]);
    EXPECT_EQ(fixture.undo.undoActionName(), "Move Pages");
    fixture.undo.undo();
    EXPECT_EQ(editor.pages()[0], pages[0]);
}

TEST(PdfEditorPages, LastPageCannotBeDeleted) {
    EditorFixture fixture;
    PdfEditor& editor = fixture.open("A.pdf", letterPages(1));
    EXPECT_FALSE(editor.canDeletePage());
    editor.deleteCurrentPage();
    EXPECT_EQ(editor.pages().size(), 1u);
}

TEST(PdfEditorPages, InsertingReportsFilesThatWerentInserted) {
    EditorFixture fixture;
    PdfEditor& editor = fixture.open("A.pdf", letterPages(2));
    const auto extra = fixture.folder / "Extra.pdf";
    writePdf(extra, letterPages(3));
    const auto picture = fixture.folder.file("Photo.png", "not a pdf");
    const auto locked = fixture.folder / "Locked.pdf";
    // Both the user and owner passwords are set, so the file can't be opened without one.
    commandOutput("qpdf --encrypt secret secret 256 -- " + quoted(extra) + " " + quoted(locked));

    editor.insertPages({extra, picture, locked}, 99);  // beyond the end: appended
    ASSERT_EQ(editor.pages().size(), 5u);
    EXPECT_EQ(editor.pages()[2]->source->pageCount(), 3);
    EXPECT_EQ(editor.currentPageIndex(), 2);
    EXPECT_EQ(fixture.undo.undoActionName(), "Insert Pages");
    ASSERT_EQ(fixture.dialogs.alerts.size(), 1u);
    EXPECT_EQ(fixture.dialogs.alerts[0].message, "Some files weren’t inserted");
    EXPECT_EQ(fixture.dialogs.alerts[0].informative,
              "“Photo.png” isn’t a PDF that can be read.\n“Locked.pdf” is password-protected and wasn’t unlocked.");

    fixture.undo.undo();
    EXPECT_EQ(editor.pages().size(), 2u);

    // Alerts accumulate over the test, hence back(); with no readable file at all, the message
    // differs from the partial case above.
    editor.insertPages({picture}, -3);
    EXPECT_EQ(fixture.dialogs.alerts.back().message, "Nothing was inserted");
}

TEST(PdfEditorPages, ExtractionWritesTheChosenPagesWithTheirMarks) {
    EditorFixture fixture;
    PdfEditor& editor = fixture.open("Report.pdf", letterPages(6));
    // Unflattened, the shape stays an annotation that the /Square search can find; index 4 is page
    // 5, inside the extracted range.
    editor.setFlatten(false);
    editor.addShape({100, 100, 50, 50}, editor.pages()[4]);
    // Taken after the shape is added, so the later comparison shows that extracting leaves the
    // dirty state alone.
    const bool dirty = editor.isDirty();

    editor.extract("1-3,5");
    const auto written = fixture.folder / "Report pages 1-3,5.pdf";
    ASSERT_TRUE(std::filesystem::exists(written)) << (fixture.dialogs.alerts.empty() ? "" : fixture.dialogs.alerts[0].message);
    EXPECT_EQ(pageCountOf(written), 4);
    EXPECT_NE(qdfText(written).find("/Subtype /Square"), std::string::npos);
    ASSERT_TRUE(editor.notice());
    EXPECT_EQ(editor.notice()->text, "Pages 1-3, 5 saved as “Report pages 1-3,5.pdf”");
    EXPECT_EQ(editor.isDirty(), dirty);

    editor.extract("3");
    EXPECT_EQ(editor.notice()->text, "Page 3 saved as “Report pages 3.pdf”");

    // Page numbers start at 1, so "0" selects nothing and gives an alert.
    editor.extract("0");
    EXPECT_EQ(fixture.dialogs.alerts.back().message, "Those pages aren’t in this PDF");
    EXPECT_EQ(fixture.dialogs.alerts.back().informative, "Use page numbers from 1 to 6, like “1-3, 5”.");
}

}  // namespace
}  // namespace quarrix::testing
