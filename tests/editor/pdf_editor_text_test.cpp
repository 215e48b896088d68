#include "editor_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quarrix::testing {
namespace {

using editor::Mode;
using editor::PdfEditor;

const pdf::Rect letter{0, 0, 612, 792};

TEST(PdfEditorText, BoxesHangFromTheirCornerAndStayWithinTheWidthLimit) {
    const std::string longText(400, 'w');
    struct Case {
        double x;
        double width;
    };
    // At x = 500 the box may reach 12 points before the edge; at 580 it keeps 60 points and runs past it.
    for (const Case& test : {Case{500, 100}, Case{580, 60}, Case{20, 580}}) {
        const pdf::Rect rect = PdfEditor::textRect(longText, 16, {test.x, 700}, letter);
        EXPECT_LE(rect.width, test.width) << test.x;
        EXPECT_GT(rect.width, test.width - 12) << test.x;  // less than one more letter would fit
        EXPECT_DOUBLE_EQ(rect.y + rect.height, 700);
        EXPECT_GT(rect.height, 40);  // wrapped onto several lines
    }
    // One line: measured size rounded up, plus the insets (and 2 points of slack across).
    const pdf::TextBlock block = pdf::layoutText("Hello", 16, 1000);
    ASSERT_EQ(block.lines.size(), 1u);
    EXPECT_NEAR(block.width, 16 * (0.722 + 0.556 + 0.222 + 0.222 + 0.556), 0.01);  // Helvetica's widths
    const pdf::Rect rect = PdfEditor::textRect("Hello", 16, {100, 700}, letter);
    EXPECT_DOUBLE_EQ(rect.width, std::ceil(block.width) + 10);
    EXPECT_DOUBLE_EQ(rect.height, std::ceil(block.height) + 6);
    EXPECT_EQ(pdf::layoutText("one two\nthree", 12, 1000).lines, (std::vector<std::string>{"one two", "three"}));
    EXPECT_EQ(pdf::layoutText("one two three", 12, 50).lines, (std::vector<std::string>{"one two", "three"}));
}

TEST(PdfEditorText, AddingChangingAndEmptyingATextBox) {
    EditorFixture fixture;
    PdfEditor& editor = fixture.open("Report.pdf", letterPages(1));
    const auto page = editor.pages()[0];
    editor.setMode(Mode::Text);
    editor.setColor(Mode::Text, {0, 0, 1, 1});
    fixture.dialogs.texts = {std::string("   "), std::string("  Hello  ")};
    editor.addText({100, 500}, page);  // only spaces: nothing
    EXPECT_TRUE(page->annotations.empty());
    editor.addText({100, 500}, page);
    ASSERT_EQ(fixture.dialogs.textPrompts.size(), 2u);
    EXPECT_EQ(fixture.dialogs.textPrompts[1].title, "Add text");
    EXPECT_EQ(fixture.dialogs.textPrompts[1].button, "Add");
    ASSERT_EQ(page->annotations.size(), 1u);
    const auto box = page->annotations[0];
    EXPECT_EQ(box->mark.kind, pdf::MarkKind::FreeText);
    EXPECT_EQ(box->mark.text, "Hello");
    EXPECT_EQ(box->mark.color.blue, 1);
    EXPECT_EQ(editor.selectedAnnotation(), box);
    EXPECT_EQ(fixture.undo.undoActionName(), "Add Text");

    // A longer text keeps the top-left corner and grows downwards.
    const pdf::Rect before = box->mark.bounds;
    fixture.dialogs.texts = {std::string("Hello there, this is a much longer text that wraps onto more lines than one")};
    editor.editTextBox(box);
    EXPECT_EQ(fixture.dialogs.textPrompts.back().initial, "Hello");
    EXPECT_EQ(fixture.dialogs.textPrompts.back().button, "Done");
    EXPECT_DOUBLE_EQ(box->mark.bounds.x, before.x);
    EXPECT_DOUBLE_EQ(box->mark.bounds.y + box->mark.bounds.height, before.y + before.height);
    EXPECT_GT(box->mark.bounds.height, before.height);
    EXPECT_EQ(fixture.undo.undoActionName(), "Edit Text");
    fixture.undo.undo();
    EXPECT_EQ(box->mark.text, "Hello");
    EXPECT_DOUBLE_EQ(box->mark.bounds.height, before.height);

    editor.changeTextBox(box, "");
    EXPECT_TRUE(page->annotations.empty());
    EXPECT_EQ(fixture.undo.undoActionName(), "Delete Text");
    fixture.undo.undo();
    ASSERT_EQ(page->annotations.size(), 1u);
    EXPECT_EQ(page->annotations[0], box);
    EXPECT_EQ(box->mark.text, "Hello");

    // The saved copy shows the text, from its own appearance.
    editor.setFlatten(false);
    editor.saveCopy(fixture.folder / "Boxed.pdf");
    EXPECT_NE(qdfText(fixture.folder / "Boxed.pdf").find("/FreeText"), std::string::npos);
    editor.setFlatten(true);
    editor.saveCopy(fixture.folder / "Flat.pdf");
    EXPECT_NE(pdfTextOf(fixture.folder / "Flat.pdf").find("Hello"), std::string::npos);
}

TEST(PdfEditorText, ReplacingWordsCoversTheFirstPagesLinesAndFlatteningRemovesThem) {
    EditorFixture fixture;
    PdfEditor& editor = fixture.open("Report.pdf", {linesPage({{700, "Keep this"}, {400, "Old words"}}),
                                                    linesPage({{700, "Second page"}})});
    const auto pages = editor.pages();
    editor.setSelection(editor::TextSelection{{{pages[0], {72, 395, 120, 30}}, {pages[1], {72, 695, 150, 30}}},
                                              "Old words\nSecond page"});
    fixture.dialogs.texts = {std::string("New words")};
    editor.editSelectedText();
    EXPECT_EQ(fixture.dialogs.textPrompts.back().initial, "Old words\nSecond page");
    EXPECT_EQ(fixture.dialogs.textPrompts.back().button, "Replace");
    ASSERT_EQ(pages[0]->annotations.size(), 2u);
    EXPECT_TRUE(pages[1]->annotations.empty());
    const auto& cover = pages[0]->annotations[0]->mark;
    EXPECT_DOUBLE_EQ(cover.bounds.x, 70.5);
    EXPECT_DOUBLE_EQ(cover.bounds.width, 123);
    EXPECT_TRUE(cover.removesCoveredContent);
    const auto& box = pages[0]->annotations[1]->mark;
    EXPECT_EQ(box.text, "New words");
    EXPECT_DOUBLE_EQ(box.fontSize, 24);  // 30 points high, one line
    EXPECT_EQ(box.color.red, 0);
    EXPECT_DOUBLE_EQ(box.bounds.x, 68);
    EXPECT_DOUBLE_EQ(box.bounds.y + box.bounds.height, 428);
    EXPECT_FALSE(editor.hasTextSelection());

    editor.setFlatten(false);
    EXPECT_NE(editor.hint().find("the covered text stays in the file"), std::string::npos);
    editor.saveCopy(fixture.folder / "Loose.pdf");
    EXPECT_NE(pdfTextOf(fixture.folder / "Loose.pdf").find("Old words"), std::string::npos);
    editor.setFlatten(true);
    editor.saveCopy(fixture.folder / "Flat.pdf");
    const std::string text = pdfTextOf(fixture.folder / "Flat.pdf");
    EXPECT_EQ(text.find("Old words"), std::string::npos) << text;
    EXPECT_NE(text.find("New words"), std::string::npos) << text;
    EXPECT_NE(text.find("Keep this"), std::string::npos) << text;

    fixture.undo.undo();  // cover and box go together
    EXPECT_TRUE(pages[0]->annotations.empty());

    // Without font information: three lines 36 points high in all give 9.6 points; never under 6.
    editor.setSelection(editor::TextSelection{{{pages[0], {72, 600, 100, 12}}, {pages[0], {72, 588, 100, 12}},
                                               {pages[0], {72, 576, 100, 12}}}, "a\nb\nc"});
    EXPECT_NEAR(editor.textReplacement()->fontSize, 9.6, 1e-9);
    editor.setSelection(editor::TextSelection{{{pages[0], {72, 600, 10, 2}}}, "."});
    EXPECT_EQ(editor.textReplacement()->fontSize, 6);
    // An empty replacement leaves only the cover.
    editor.replaceText(*editor.textReplacement(), "  ");
    ASSERT_EQ(pages[0]->annotations.size(), 1u);
    EXPECT_EQ(pages[0]->annotations[0]->mark.kind, pdf::MarkKind::Square);
}

}  // namespace
}  // namespace quarrix::testing
