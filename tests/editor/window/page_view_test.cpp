// The page view's gestures: selecting and copying text, the marks of the drawing modes, moving a
// mark with the pointer and the arrow keys, and the context menu.
#include "editor_window_scene.h"

#include <QClipboard>
#include <QMenu>
#include <gtest/gtest.h>

namespace quarrix {

using editor::Mode;
using testing::EditorScene;
using testing::Pointer;

namespace {

std::vector<testing::FixturePage> contractPages() {
    return {testing::textPage({{700, "Alpha beta gamma"}, {650, "Delta epsilon"}, {600, "Zeta eta"}}),
            testing::textPage({{700, "Second page"}})};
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
    pointer.key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Alpha beta gamma\nDelta epsilon"));

    // A double click takes the word, a third click the line.
    const QPoint beta = pointer.at(page, {150, 708});
    QTest::mouseDClick(pointer.viewport(), Qt::LeftButton, {}, beta);
    EXPECT_EQ(window.pageView().selectedText(), QStringLiteral("beta"));
    QTest::mousePress(pointer.viewport(), Qt::LeftButton, {}, beta);
    QTest::mouseRelease(pointer.viewport(), Qt::LeftButton, {}, beta);
    EXPECT_EQ(window.pageView().selectedText(), QStringLiteral("Alpha beta gamma"));

    // With the selection, the menu starts with the text edits.
    std::unique_ptr<QMenu> menu(window.pageView().makeContextMenu(pointer.at(page, {400, 300})));
    QStringList titles;
    for (QAction* action : menu->actions()) titles << (action->isSeparator() ? QStringLiteral("-") : action->text());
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
    editor.setMode(Mode::Select);

    // A click on the mark selects it; a click that does not move records nothing.
    pointer.click(page, {150, 150});
    ASSERT_EQ(editor.selectedAnnotation(), mark);
    EXPECT_EQ(window.undoManager().undoActionName(), "Box");

    const pdf::Rect start = mark->mark.bounds;
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        double dx, dy;
    };
    const Step steps[] = {{Qt::Key_Right, {}, 1, 0}, {Qt::Key_Right, Qt::ShiftModifier, 10, 0}, {Qt::Key_Up, {}, 0, 1},
                          {Qt::Key_Down, Qt::ShiftModifier, 0, -10}, {Qt::Key_Left, {}, -1, 0}};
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
    EXPECT_DOUBLE_EQ(mark->mark.bounds.x, x + 1);

    // Dragging it moves it by the pointer's way.
    const pdf::Rect before = mark->mark.bounds;
    pointer.drag(page, {150, 150}, {190, 130});
    EXPECT_NEAR(mark->mark.bounds.x - before.x, 40, 1.5);
    EXPECT_NEAR(mark->mark.bounds.y - before.y, -20, 1.5);

    pointer.key(Qt::Key_Escape);
    EXPECT_FALSE(editor.hasSelectedAnnotation());
    pointer.click(page, {150, 150});
    pointer.key(Qt::Key_Delete);
    EXPECT_TRUE(page->annotations.empty());
}

}  // namespace quarrix
