// The page view's gestures: selecting and copying text, the marks of the drawing modes, moving a
// mark with the pointer and the arrow keys, and the context menu.
#include "editor_window_scene.h"
#include "support/annotated_pdf.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QLineEdit>
#include <QUrl>
#include <QMenu>
#include <gtest/gtest.h>

namespace quarrix {

using editor::Mode;
using testing::EditorScene;
using testing::Pointer;

namespace {

// Each number is a line's height on the page in points from the bottom edge. The second page has
// one line, at 700, which leaves the paper below it blank for the tests that draw and drag marks
// there.
std::vector<testing::FixturePage> contractPages() {
    return {testing::linesPage({{700, "Alpha beta gamma"}, {650, "Delta epsilon"}, {600, "Zeta eta"}}),
            testing::linesPage({{700, "Second page"}})};
}

}  // namespace

TEST(PageView, DragSelectsTextAndCopyPutsItOnTheClipboard) {
    EditorScene scene;
    auto& window = scene.open(scene.pdf("contract.pdf", contractPages()));
    auto& editor = window.editor();
    Pointer pointer{window};
    const auto page = editor.pages()[0];
    // From the left of the first line to the right of the second: both lines, whole.
    pointer.drag(page, {60, 708}, {560, 655});
    EXPECT_TRUE(editor.hasTextSelection());
    EXPECT_EQ(window.pageView().selectedText(), QStringLiteral("Alpha beta gamma\nDelta epsilon"));
    // The copy goes through the key shortcut, so this also covers the way from the key press to
    // the clipboard.
    pointer.key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Alpha beta gamma\nDelta epsilon"));

    // A double click takes the word, a third click the line.
    const QPoint beta = pointer.at(page, {150, 708});
    // Qt has no triple-click event: the third click reaches the view as an ordinary press. It has
    // to follow the double click directly and at the same point to count as the third.
    QTest::mouseDClick(pointer.viewport(), Qt::LeftButton, {}, beta);
    EXPECT_EQ(window.pageView().selectedText(), QStringLiteral("beta"));
    QTest::mousePress(pointer.viewport(), Qt::LeftButton, {}, beta);
    QTest::mouseRelease(pointer.viewport(), Qt::LeftButton, {}, beta);
    EXPECT_EQ(window.pageView().selectedText(), QStringLiteral("Alpha beta gamma"));

    // With the selection, the menu starts with the text edits.
    std::unique_ptr<QMenu> menu(window.pageView().makeContextMenu(pointer.at(page, {400, 300})));
    QStringList titles;
    // Separators are written as "-" so that the grouping of the entries is compared along with
    // their titles.
    for (QAction* action : menu->actions()) titles << (action->isSeparator() ? QStringLiteral("-") : action->text());
    // The first five entries are compared and no more; whatever follows the separator can change
    // without breaking this test.
    EXPECT_EQ(titles.mid(0, 5), (QStringList{"Edit Text…", "Highlight", "Underline", "Strike Through", "-"}));
}

TEST(PageView, DrawingModesAddWhatTheGestureDrew) {
    EditorScene scene;
    auto& window = scene.open(scene.pdf("form.pdf", contractPages()));
    auto& editor = window.editor();
    Pointer pointer{window};
    const auto page = editor.pages()[1];

    editor.setMode(Mode::Rectangle);
    pointer.drag(page, {100, 100}, {101.5, 101.5});  // two points: nothing
    EXPECT_TRUE(page->annotations.empty());
    pointer.drag(page, {100, 100}, {250, 200});
    ASSERT_EQ(page->annotations.size(), 1u);
    const pdf::Rect box = page->annotations[0]->mark.bounds;
    // The pointer works in whole pixels, so a corner can land slightly off the point asked for.
    // The position carries the rounding of one corner, the width (250 - 100 = 150) and height (200
    // - 100 = 100) that of two, hence their wider tolerance.
    EXPECT_NEAR(box.x, 100, 1.5);
    EXPECT_NEAR(box.width, 150, 2.5);
    EXPECT_NEAR(box.height, 100, 2.5);
    EXPECT_EQ(window.undoManager().undoActionName(), "Box");

    editor.setMode(Mode::Draw);
    pointer.click(page, {400, 400});
    ASSERT_EQ(page->annotations.size(), 2u);
    const auto& dot = page->annotations[1]->mark;
    EXPECT_EQ(dot.kind, pdf::MarkKind::Ink);
    ASSERT_EQ(dot.strokes.size(), 1u);
    // A press and release in one place leaves a stroke of a single point, where the same gesture
    // in Rectangle mode would be too small to leave a mark.
    EXPECT_EQ(dot.strokes[0].size(), 1u);

    editor.setMode(Mode::WhiteOut);
    pointer.drag(page, {300, 300}, {350, 320});
    ASSERT_EQ(page->annotations.size(), 3u);
    EXPECT_TRUE(page->annotations[2]->mark.removesCoveredContent);
}

TEST(PageView, MarksMoveByPointerAndArrowKeys) {
    EditorScene scene;
    auto& window = scene.open(scene.pdf("plan.pdf", contractPages()));
    auto& editor = window.editor();
    Pointer pointer{window};
    const auto page = editor.pages()[1];
    editor.setMode(Mode::Rectangle);
    pointer.drag(page, {100, 100}, {200, 200});
    const auto mark = page->annotations.at(0);
    // Back in Select mode before the click below, which is meant to pick the box.
    editor.setMode(Mode::Select);

    // A click on the mark selects it; a click that does not move records nothing.
    pointer.click(page, {150, 150});
    ASSERT_EQ(editor.selectedAnnotation(), mark);
    // The newest undo step is still the drawing of the box; a recorded move would have put "Move"
    // here.
    EXPECT_EQ(window.undoManager().undoActionName(), "Box");

    const pdf::Rect start = mark->mark.bounds;
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        double dx, dy;
    };
    // Page y grows upwards, so Up adds to it and Down subtracts. A plain arrow moves by 1 point,
    // one with Shift by 10; the steps add up to +10 in x and -9 in y.
    const Step steps[] = {{Qt::Key_Right, {}, 1, 0}, {Qt::Key_Right, Qt::ShiftModifier, 10, 0}, {Qt::Key_Up, {}, 0, 1},
                          {Qt::Key_Down, Qt::ShiftModifier, 0, -10}, {Qt::Key_Left, {}, -1, 0}};
    // The sums start from where the box really landed, not from 100, so the rounding of the drag
    // drops out and the comparisons can be exact.
    double x = start.x, y = start.y;
    for (const Step& step : steps) {
        pointer.key(step.key, step.modifiers);
        x += step.dx;
        y += step.dy;
        EXPECT_DOUBLE_EQ(mark->mark.bounds.x, x);
        EXPECT_DOUBLE_EQ(mark->mark.bounds.y, y);
        EXPECT_EQ(window.undoManager().undoActionName(), "Move");
    }
    window.undoManager().undo();
    // One undo takes back the last arrow press alone. The mark stood at start + 10 after Left, and
    // x still holds that value, so it returns to start + 11.
    EXPECT_DOUBLE_EQ(mark->mark.bounds.x, x + 1);

    // Dragging it moves it by the pointer's way.
    const pdf::Rect before = mark->mark.bounds;
    pointer.drag(page, {150, 150}, {190, 130});
    EXPECT_NEAR(mark->mark.bounds.x - before.x, 40, 1.5);
    EXPECT_NEAR(mark->mark.bounds.y - before.y, -20, 1.5);

    pointer.key(Qt::Key_Escape);
    EXPECT_FALSE(editor.hasSelectedAnnotation());
    // Escape dropped the selection, so Delete needs this click to pick the mark again. By now the
    // left edge is near 100 + 11 + 40 = 151, so the click at 150 lands at the edge of the box, not
    // well inside it.
    pointer.click(page, {150, 150});
    pointer.key(Qt::Key_Delete);
    EXPECT_TRUE(page->annotations.empty());
}

// Another program's highlight and drawing are marks like the editor's own: a click picks the
// drawing, a right-click the highlight, and Delete takes each away, from the page as drawn too.
TEST(PageView, MarksTheFileBroughtAreSelectedAndDeletedLikeNewOnes) {
    EditorScene scene;
    auto& window = scene.open(testing::writeAnnotatedPdf(scene.folder.path() / "notes.pdf"));
    auto& editor = window.editor();
    Pointer pointer{window};
    const auto page = editor.pages()[0];
    ASSERT_EQ(page->annotations.size(), 2u);
    const auto highlight = page->annotations[0];
    const auto drawing = page->annotations[1];

    pointer.click(page, {150, 150});
    EXPECT_EQ(editor.selectedAnnotation(), drawing);
    pointer.key(Qt::Key_Right, Qt::ShiftModifier);
    // The drawing comes from the file with its left edge at exactly 100; Shift and Right add 10.
    EXPECT_DOUBLE_EQ(drawing->mark.bounds.x, 110);
    pointer.key(Qt::Key_Delete);
    ASSERT_EQ(page->annotations.size(), 1u);

    std::unique_ptr<QMenu> menu(window.pageView().makeContextMenu(pointer.at(page, {200, 700})));
    // Building the menu is enough to select the mark under the point; the menu is never shown.
    EXPECT_EQ(editor.selectedAnnotation(), highlight);
    QAction* remove = nullptr;
    for (QAction* action : menu->actions())
        if (action->text() == QStringLiteral("Delete")) remove = action;
    ASSERT_NE(remove, nullptr);
    remove->trigger();
    EXPECT_TRUE(page->annotations.empty());
    EXPECT_EQ(window.undoManager().undoActionName(), "Delete");
}

namespace {

// A form of one text field, standing in for the model's form filling.
struct OneFieldForm : editor::EditorSheets {
    // Each call to setFieldValue adds an entry, so the length tells how many times the view handed
    // over a value.
    std::vector<std::pair<int, std::string>> filled;
    bool hasForm(const editor::PdfEditor&) const override { return true; }
    std::vector<editor::FormField> formFields(const editor::PdfEditor& editor, const editor::PageRef& page) const override {
        if (page != editor.pages()[0]) return {};
        editor::FormField field;
        // The id has to come back unchanged with the value. The bounds span 100 to 300 across and
        // 400 to 424 up, so the test's click at (150, 410) hits the field and the one at (400,
        // 200) misses it.
        field.id = 7;
        field.bounds = {100, 400, 200, 24};
        return {field};
    }
    void setFieldValue(editor::PdfEditor&, int id, const std::string& value) override { filled.emplace_back(id, value); }
};

}  // namespace

TEST(PageView, FormFieldsAreFilledInPlace) {
    EditorScene scene;
    auto& window = scene.open(scene.pdf("form.pdf", contractPages()));
    auto form = std::make_unique<OneFieldForm>();
    // Taken before ownership moves to the editor, to read the record afterwards; it must not be
    // used once the sheets are replaced at the end.
    OneFieldForm* fields = form.get();
    editor::setEditorSheets(std::move(form));
    Pointer pointer{window};
    const auto page = window.editor().pages()[0];
    pointer.click(page, {150, 410});
    auto* field = window.pageView().viewport()->findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    QTest::keyClicks(field, "abc");
    // Typing alone passes nothing on: the three keystrokes stay in the line edit until it is left.
    EXPECT_TRUE(fields->filled.empty());
    pointer.click(page, {400, 200});  // clicking away keeps the entry, as one change
    EXPECT_EQ(fields->filled, (std::vector<std::pair<int, std::string>>{{7, "abc"}}));
    // The sheets are shared by the whole process, so they are taken out again before other tests
    // run.
    editor::setEditorSheets(nullptr);
}

namespace {

// Records the links the view hands to the desktop.
class LinkRecorder : public QObject {
    Q_OBJECT
public:
    QStringList opened;
public slots:
    // Qt calls this by the name given to setUrlHandler, so it must remain a slot called "open"
    // that takes a QUrl.
    void open(const QUrl& url) { opened << url.toString(); }
};

}  // namespace

TEST(PageView, LinksLeadToTheirPageOrToTheWebOnly) {
    EditorScene scene;
    // Page 1 carries a web link, a link to a local program and a link to page 3.
    const std::string content = "BT /F1 12 Tf 72 700 Td (Links) Tj ET";
    // The common start of the three link annotations; each adds its own rectangle, its action or
    // destination, and the closing brackets.
    const std::string link = "<< /Type /Annot /Subtype /Link /Border [0 0 0] /Rect ";
    const auto file = scene.folder.path() / "links.pdf";
    // The references count objects by their place in this list, from 1: the pages are 4, 6 and 7,
    // so the destination 7 is page 3. An object inserted in between shifts every reference after
    // it.
    std::ofstream(file, std::ios::binary) << testing::pdfFromObjects({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [4 0 R 6 0 R 7 0 R] /Count 3 >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> /Contents 5 0 R "
        "/Annots [" + link + "[100 100 200 150] /A << /S /URI /URI (https://example.com/terms) >> >> " + link +
            "[100 200 200 250] /A << /S /URI /URI (file:///usr/bin/xterm) >> >> " + link +
            "[100 300 200 350] /Dest [7 0 R /Fit] >>] >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
    });
    LinkRecorder recorder;
    // The file scheme is caught as well, so that a local link let through would show up in the
    // record instead of starting a program.
    for (const char* scheme : {"https", "file"}) QDesktopServices::setUrlHandler(scheme, &recorder, "open");
    auto& window = scene.open(file);
    Pointer pointer{window};
    const auto first = window.editor().pages()[0];
    pointer.click(first, {150, 125});
    pointer.click(first, {150, 225});
    // Checked after both clicks: one entry means that the web link was opened and the local one
    // was not.
    EXPECT_EQ(recorder.opened, QStringList{"https://example.com/terms"});
    pointer.click(first, {150, 325});
    EXPECT_EQ(window.editor().pageLabel(), "Page 3 of 3");
    // The recorder lives on this test's stack, so the handlers must be gone before it is
    // destroyed.
    for (const char* scheme : {"https", "file"}) QDesktopServices::unsetUrlHandler(scheme);
}

}  // namespace quarrix

#include "page_view_test.moc"
