/*
 * Drives `PdfEditor` through selecting, marking, moving, deleting and reopening, and checks the
 * state it leaves in memory and in saved copies. Marks live in the `annotations` list of a page,
 * and the tests hold on to these objects to prove that undo returns the same ones. The fixture's
 * `undo` object receives the steps, while its defaults carry save settings from one editor to the
 * next. A move has two parts in a fixed order: the caller changes the mark's bounds, then passes
 * the old rectangle to `didMove`. Saved marks are read back with `pdf::MarkupSource` or by
 * searching the file's text.
 */
#include "editor_fixtures.h"
#include "support/annotated_pdf.h"

#include <gtest/gtest.h>

namespace quarrix::testing {
namespace {

using editor::Mode;
using editor::PdfEditor;

// Page 1 ends with two lines near its bottom, page 2 starts with two near its top.
std::vector<FixturePage> twoPageText() {
    // Heights count from the bottom of the page, so 740 is near the top and 80 near the bottom.
    return {linesPage({{700, "Opening words"}, {120, "Bottom one"}, {80, "Bottom two"}}),
            linesPage({{740, "Top one"}, {700, "Top two"}, {100, "Closing words"}})};
}

TEST(PdfEditor, HighlightAcrossPagesIsOneUndoStep) {
    EditorFixture fixture;
    PdfEditor& editor = fixture.open("Report.pdf", twoPageText());
    const auto pages = editor.pages();
    // The selection runs from above the line at 120 on the first page to just below the line at
    // 700 on the second. It takes the last two lines of one and the first two of the other, giving
    // two marks on each page.
    editor.setSelection(editor.selectText(pages[0], {60, 140}, pages[1], {300, 690}));
    EXPECT_TRUE(editor.hasTextSelection());
    editor.markSelection(Mode::Highlight);

    ASSERT_EQ(pages[0]->annotations.size(), 2u);
    ASSERT_EQ(pages[1]->annotations.size(), 2u);
    const auto first = pages[0]->annotations[0];
    EXPECT_EQ(first->mark.kind, pdf::MarkKind::Highlight);
    // No colour was chosen, so this is the highlight's default, translucent enough to leave the
    // words readable.
    EXPECT_DOUBLE_EQ(first->mark.color.alpha, 0.45);
    EXPECT_FALSE(editor.hasTextSelection());
    EXPECT_TRUE(editor.isDirty());
    EXPECT_EQ(fixture.undo.undoActionName(), "Highlight");

    // One undo has to clear both pages, although four marks were added.
    fixture.undo.undo();
    EXPECT_TRUE(pages[0]->annotations.empty());
    EXPECT_TRUE(pages[1]->annotations.empty());
    fixture.undo.redo();
    ASSERT_EQ(pages[0]->annotations.size(), 2u);
    EXPECT_EQ(pages[0]->annotations[0], first);  // the same object, not a copy
    EXPECT_EQ(fixture.undo.undoActionName(), "Highlight");
}

TEST(PdfEditor, MarkingNeedsVisibleTextAndKeepsOpaqueColoursForLines) {
    EditorFixture fixture;
    PdfEditor& editor = fixture.open("Report.pdf", twoPageText());
    const auto page = editor.pages()[0];
    // Both parts are empty in effect: the text is only white space and the rectangle is 0 wide.
    editor.setSelection(editor::TextSelection{{{page, {72, 100, 0, 20}}}, " \n "});
    EXPECT_FALSE(editor.hasTextSelection());
    editor.markSelection(Mode::Underline);  // the only line has no width
    EXPECT_TRUE(page->annotations.empty());
    // A command that marks nothing must not leave an empty step for the user to undo.
    EXPECT_FALSE(fixture.undo.canUndo());

    const pdf::Color blue{0, 0, 1, 1};
    editor.setColor(Mode::Underline, blue);
    editor.setColor(Mode::Highlight, blue);
    editor.setSelection(editor::TextSelection{{{page, {72, 100, 80, 20}}}, "Word"});
    editor.setMode(Mode::Underline);  // choosing a marking tool marks the selection at once
    ASSERT_EQ(page->annotations.size(), 1u);
    EXPECT_EQ(page->annotations[0]->mark.kind, pdf::MarkKind::Underline);
    // An underline keeps the alpha of 1 it was given; it does not take on the 0.45 of a default
    // highlight.
    EXPECT_DOUBLE_EQ(page->annotations[0]->mark.color.alpha, 1);
    EXPECT_EQ(editor.color().blue, 1);
    // Colours are kept per mode, so the blue chosen for underlining does not follow into drawing.
    editor.setMode(Mode::Draw);
    EXPECT_DOUBLE_EQ(editor.color().red, editor::modeInfo(Mode::Draw).defaultColor.red);
}

TEST(PdfEditor, MoveAndDeleteUndoToTheSameObjects) {
    EditorFixture fixture;
    PdfEditor& editor = fixture.open("Report.pdf", twoPageText());
    const auto page = editor.pages()[0];
    editor.setMode(Mode::Rectangle);
    editor.addShape({100, 100, 50, 40}, page);
    const auto box = page->annotations.at(0);
    EXPECT_EQ(fixture.undo.undoActionName(), "Box");
    // These are the defaults for a box: a border 3 wide and no fill.
    EXPECT_EQ(box->mark.lineWidth, 3);
    EXPECT_FALSE(box->mark.interior);

    // Copied before the change, because `didMove` is told about a move that has already happened
    // and the mark no longer knows where it was.
    const pdf::Rect before = box->mark.bounds;
    box->mark.bounds = {200, 300, 50, 40};
    editor.didMove(box, before);
    EXPECT_EQ(fixture.undo.undoActionName(), "Move");
    fixture.undo.undo();
    EXPECT_EQ(box->mark.bounds.x, 100);
    fixture.undo.redo();
    EXPECT_EQ(box->mark.bounds.x, 200);
    // Undoing again after a redo shows that the step can be replayed in both directions, not just
    // once.
    fixture.undo.undo();
    EXPECT_EQ(box->mark.bounds.x, 100);

    // Deletion acts on the selected annotation, so it has to be selected first. Afterwards nothing
    // may stay selected, or a further delete would refer to a mark that is gone.
    editor.selectAnnotation(box);
    editor.deleteSelectedAnnotation();
    EXPECT_TRUE(page->annotations.empty());
    EXPECT_FALSE(editor.hasSelectedAnnotation());
    fixture.undo.undo();
    ASSERT_EQ(page->annotations.size(), 1u);
    EXPECT_EQ(page->annotations[0], box);
}

// Marks saved with Flatten off come back as marks: a reopened copy can lose its highlight, and
// the next copy holds everything else as it was.
TEST(PdfEditor, MarksOfASavedCopyReopenAsMarksThatCanBeDeleted) {
    EditorFixture fixture;
    PdfEditor& editor = fixture.open("Report.pdf", twoPageText());
    const auto page = editor.pages()[0];
    // The range from y 720 down to 690 encloses just the line at 700, so a single highlight
    // results and takes index 0.
    editor.setSelection(editor.selectText(page, {60, 720}, page, {400, 690}));
    editor.markSelection(Mode::Highlight);
    editor.addInk({{300, 300}, {340, 360}, {380, 300}}, page);
    ASSERT_TRUE(editor.addTextBox("A note", {300, 500}, page, 14, {0, 0, 0, 1}));
    // A copy of the numbers, kept to compare with what the reopened file reports.
    const pdf::Rect highlighted = page->annotations[0]->mark.bounds;
    editor.setFlatten(false);
    ASSERT_TRUE(editor.save());

    PdfEditor& reopened = fixture.open(*editor.savedURL());
    // A reference to the page's live list, so the later size checks see the deletion and the undo
    // without fetching it again.
    const auto& marks = reopened.pages()[0]->annotations;
    ASSERT_EQ(marks.size(), 3u);
    EXPECT_FALSE(reopened.isDirty());
    const auto highlight = marks[0];
    EXPECT_EQ(highlight->mark.kind, pdf::MarkKind::Highlight);
    // Coordinates and alpha pass through decimal text in the file, so they are compared with a
    // tolerance.
    EXPECT_NEAR(highlight->mark.bounds.x, highlighted.x, 0.01);
    EXPECT_NEAR(highlight->mark.bounds.width, highlighted.width, 0.01);
    EXPECT_NEAR(highlight->mark.color.alpha, 0.45, 0.001);
    EXPECT_EQ(marks[1]->mark.kind, pdf::MarkKind::Ink);
    EXPECT_EQ(marks[2]->mark.text, "A note");

    reopened.selectAnnotation(highlight);
    reopened.deleteSelectedAnnotation();
    EXPECT_EQ(fixture.undo.undoActionName(), "Delete");
    EXPECT_EQ(marks.size(), 2u);
    // Flatten was switched off on the first editor and carries over to this one. Flattened, the
    // copy would have no /Ink or /FreeText left to find.
    reopened.saveCopy(fixture.folder / "Without.pdf");
    const std::string without = qdfText(fixture.folder / "Without.pdf");
    EXPECT_EQ(without.find("/Highlight"), std::string::npos);
    EXPECT_NE(without.find("/Ink"), std::string::npos);
    EXPECT_NE(without.find("/FreeText"), std::string::npos);

    // Undo brings the same mark back, and with it the file's own annotation.
    fixture.undo.undo();
    ASSERT_EQ(marks.size(), 3u);
    // In memory the mark only has to be present again, but in the saved file it must be first, as
    // `again[0]` checks below.
    EXPECT_NE(std::find(marks.begin(), marks.end(), highlight), marks.end());
    reopened.saveCopy(fixture.folder / "With.pdf");
    const auto again = pdf::MarkupSource::open(fixture.folder / "With.pdf").marks(0);
    ASSERT_EQ(again.size(), 3u);
    EXPECT_EQ(again[0].kind, pdf::MarkKind::Highlight);
    EXPECT_EQ(qpdfShow("--check", fixture.folder / "With.pdf").find("ERROR"), std::string::npos);
}

TEST(PdfEditor, AnotherProgramsMarksStayAsTheyWereUnlessMovedChangedOrDeleted) {
    EditorFixture fixture;
    PdfEditor& editor = fixture.open(writeAnnotatedPdf(fixture.folder / "Notes.pdf"));
    const auto page = editor.pages()[0];
    // The highlight and the ink drawing; links, stamps, hidden and locked annotations stay out.
    ASSERT_EQ(page->annotations.size(), 2u);
    const auto highlight = page->annotations[0];
    const auto ink = page->annotations[1];
    ASSERT_EQ(ink->mark.kind, pdf::MarkKind::Ink);

    editor.setFlatten(false);
    editor.saveCopy(fixture.folder / "Untouched.pdf");
    ASSERT_TRUE(fixture.dialogs.alerts.empty()) << fixture.dialogs.alerts[0].message;
    const std::string untouched = qdfText(fixture.folder / "Untouched.pdf");
    // Details the editor does not model, such as a custom key or a comment inside a drawing,
    // survive only if an untouched annotation is carried over rather than rebuilt.
    for (const char* kept : {"/NM (foreign-1)", "/Contents (note)", "/Subtype /Popup", "/QxCustom (kept)",
                             "% drawn elsewhere", "/Subtype /Link", "/Subtype /Stamp"})
        EXPECT_NE(untouched.find(kept), std::string::npos) << kept;
    EXPECT_EQ(untouched.find("/Highlight"), untouched.rfind("/Highlight"));  // not written twice

    const pdf::Rect before = ink->mark.bounds;
    // The ink starts at (100, 100), so the saved copy must report (110, 95).
    ink->mark.bounds.x += 10;
    ink->mark.bounds.y -= 5;
    editor.didMove(ink, before);
    editor.selectAnnotation(highlight);
    editor.deleteSelectedAnnotation();
    editor.saveCopy(fixture.folder / "Changed.pdf");
    const std::string changed = qdfText(fixture.folder / "Changed.pdf");
    EXPECT_EQ(changed.find("/Highlight"), std::string::npos);
    EXPECT_EQ(changed.find("/Subtype /Popup"), std::string::npos);  // the note went with it
    // Moving the ink must keep its custom key and its original drawing, and deleting the highlight
    // must not take unrelated annotations along.
    for (const char* kept : {"/QxCustom (kept)", "% drawn elsewhere", "/Subtype /Link", "/Subtype /Stamp"})
        EXPECT_NE(changed.find(kept), std::string::npos) << kept;
    const auto marks = pdf::MarkupSource::open(fixture.folder / "Changed.pdf").marks(0);
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_NEAR(marks[0].bounds.x, 110, 0.01);
    EXPECT_NEAR(marks[0].bounds.y, 95, 0.01);
    EXPECT_EQ(marks[0].strokes, ink->mark.strokes);  // the points moved with it
}

TEST(PdfEditor, AReopenedTextBoxWithNewWordsIsWrittenAnew) {
    EditorFixture fixture;
    PdfEditor& editor = fixture.open("Report.pdf", twoPageText());
    ASSERT_TRUE(editor.addTextBox("Old words", {300, 500}, editor.pages()[0], 14, {0, 0, 1, 1}));
    editor.setFlatten(false);
    ASSERT_TRUE(editor.save());

    PdfEditor& reopened = fixture.open(*editor.savedURL());
    const auto box = reopened.pages()[0]->annotations.at(0);
    // Size and colour have to be recovered from the file, since the box is about to be written
    // again from these values.
    EXPECT_EQ(box->mark.fontSize, 14);
    EXPECT_NEAR(box->mark.color.blue, 1, 0.001);
    reopened.changeTextBox(box, "New words");
    reopened.saveCopy(fixture.folder / "Renewed.pdf");
    const auto marks = pdf::MarkupSource::open(fixture.folder / "Renewed.pdf").marks(0);
    // Exactly one mark: the new box replaces the old one instead of lying on top of it.
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0].text, "New words");
}

TEST(PdfEditor, InkAndWhiteOutShapes) {
    EditorFixture fixture;
    PdfEditor& editor = fixture.open("Report.pdf", twoPageText());
    // A single click leaves a dot: one point, bounds grown by 1 + 2 × width around it.
    const auto dot = PdfEditor::ink({{50, 60}}, {1, 0, 0, 1}, 3);
    EXPECT_EQ(dot->mark.bounds.x, 43);
    EXPECT_EQ(dot->mark.bounds.width, 14);
    // Inside its bounds the point lies at (7, 7). The line to 7.1 gives the stroke a short segment
    // to paint where one point alone has none.
    EXPECT_NE(pdf::markAppearance(dot->mark).find("7.1 7 l"), std::string::npos);

    editor.setMode(Mode::WhiteOut);
    // A cover is a shape without a border and with a filled interior. The last flag sets it apart
    // from a plain white box, since it marks the content beneath for removal.
    const auto cover = editor.shapeForCurrentMode({10, 10, 40, 20});
    EXPECT_EQ(cover->mark.lineWidth, 0);
    ASSERT_TRUE(cover->mark.interior);
    EXPECT_EQ(cover->mark.interior->green, 1);
    EXPECT_TRUE(cover->mark.removesCoveredContent);
}

TEST(PdfEditor, ModesHintsNamesAndLabels) {
    EditorFixture fixture;
    // The extra dot checks that only the last extension is split off when the copy is named.
    PdfEditor& editor = fixture.open("Report.final.pdf", letterPages(12));
    EXPECT_EQ(editor.defaultCopyName(), "Report.final-edited.pdf");
    EXPECT_EQ(editor.pageLabel(), "Page 1 of 12");
    editor.go(editor.pages()[2]);
    EXPECT_EQ(editor.pageLabel(), "Page 3 of 12");
    // The index counts from 0 and the label from 1, so the third page is 2 here and "Page 3"
    // above.
    EXPECT_EQ(editor.currentPageIndex(), 2);
    EXPECT_EQ(editor.hint(), "Select words, then Edit Text to change them. Click an edit to move it; Delete removes it.");
    editor.setMode(Mode::WhiteOut);
    // The white-out hint depends on Flatten, because only a flattened copy loses the covered text.
    // The user is warned when it would remain.
    editor.setFlatten(false);
    EXPECT_NE(editor.hint().find("the covered text stays in the file"), std::string::npos);
    editor.setFlatten(true);
    EXPECT_EQ(editor.hint(), "Drag over anything to cover it in white. Add text on top to replace it.");
    // Raw values are identifiers and differ from the titles shown: "strikeOut" is titled "Strike".
    // An unknown one gives an empty result rather than some default mode.
    EXPECT_EQ(editor::modeFromRawValue("strikeOut"), Mode::StrikeOut);
    EXPECT_FALSE(editor::modeFromRawValue("eraser"));
    EXPECT_EQ(editor::modeInfo(Mode::StrikeOut).title, "Strike");
}

TEST(PdfEditor, SaveSettingsCarryOverToTheNextEditor) {
    struct Case {
        std::optional<nlohmann::json> stored;
        bool flatten;
    };
    // With nothing stored, Flatten is on. A stored false is respected, while the string "no" has
    // the wrong type and falls back to the default.
    for (const Case& test : {Case{std::nullopt, true}, Case{false, false}, Case{"no", true}}) {
        // A new fixture for each case keeps the compress setting made at the end of one from
        // reaching the next.
        EditorFixture fixture;
        if (test.stored) fixture.defaults().setValue("pdfEditor.flatten", *test.stored);
        PdfEditor& editor = fixture.open("A.pdf", letterPages(1));
        EXPECT_EQ(editor.flatten(), test.flatten);
        EXPECT_FALSE(editor.compress());
        editor.setCompress(true);
        // Opened through the same fixture, a second editor starts with the setting the first one
        // changed.
        EXPECT_TRUE(fixture.open(fixture.folder / "A.pdf").compress());
    }
}

TEST(PdfEditor, UnreadableFilesAreRefusedWithAnAlert) {
    // A page tree that lists a page the file lacks, or that loops, is as damaged to the editor as
    // to every other PDF tool, whose page drawing it shares.
    const std::pair<const char*, std::string> cases[] = {
        {"not a document", "%PDF-1.7\nthis is not a document"},
        {"a page missing", pdfFromObjects({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 9 0 R] /Count 1 >>",
                                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>"})},
        {"a looping tree", damagedPdf(Damage::TreeLoop)},
    };
    // In the second case the page tree names object 9, but only objects 1 to 3 are written. All
    // three kinds of damage must end in the same alert.
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        EditorFixture fixture;
        fixture.folder.file("Broken.pdf", bytes);
        // No editor may come out of this, and the single alert must name the file so the user
        // knows which one failed.
        fixture.tryOpen(fixture.folder / "Broken.pdf");
        EXPECT_FALSE(fixture.editor);
        ASSERT_EQ(fixture.dialogs.alerts.size(), 1u);
        EXPECT_EQ(fixture.dialogs.alerts[0].message, "Couldn’t open “Broken.pdf”");
        EXPECT_EQ(fixture.dialogs.alerts[0].informative, "It isn’t a PDF that can be read, or the file is damaged.");
    }
}

}  // namespace
}  // namespace quarrix::testing
