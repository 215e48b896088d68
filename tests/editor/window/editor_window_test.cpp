// The editor windows: how many open, where they go, the page label, saving from the footer with
// its status line, closing with unsaved changes, and pages dropped on the strip.
#include "editor/window/editor_footer.h"
#include "editor/window/page_strip.h"
#include "editor/window/pdf_editor_view.h"
#include "editor_window_scene.h"

#include "look/styled_button.h"

#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QUrl>
#include <gtest/gtest.h>

namespace quarrix {

using editor::PdfEditorWindow;
using testing::EditorScene;

TEST(EditorWindows, OpenAtMostFiveAndSayHowManyWereLeft) {
    EditorScene scene;
    std::vector<std::filesystem::path> files;
    for (int i = 1; i <= 7; ++i) files.push_back(scene.pdf("doc" + std::to_string(i) + ".pdf", testing::letterPages(1)));
    PdfEditorWindow::open(files, ToolOptions{});
    ASSERT_EQ(PdfEditorWindow::editors().size(), 5u);
    ASSERT_EQ(scene.alerts.size(), 1u);
    EXPECT_EQ(scene.alerts[0].message, QStringLiteral("Opened the first 5 PDFs"));
    EXPECT_EQ(scene.alerts[0].informative,
              QStringLiteral("Edit PDF opens up to 5 at a time, so 2 weren’t opened. Open them when you’ve finished with these."));
    // Each window sits 28 right of and 28 below the one before.
    const QPoint first = PdfEditorWindow::editors()[0]->window()->pos();
    const QPoint second = PdfEditorWindow::editors()[1]->window()->pos();
    EXPECT_EQ(second - first, QPoint(28, 28));
    EXPECT_EQ(PdfEditorWindow::editors()[0]->window()->windowTitle(), QStringLiteral("doc1.pdf[*] — Edit PDF"));

    // The same file spelled another way brings its window forward instead of opening another.
    PdfEditorWindow::open({scene.folder.path() / "." / "sub" / ".." / "doc2.pdf"}, ToolOptions{});
    EXPECT_EQ(PdfEditorWindow::editors().size(), 5u);
}

TEST(EditorWindows, FilesThatCannotBeEditedOpenNothing) {
    EditorScene scene;
    const auto broken = scene.folder.path() / "broken.pdf";
    std::ofstream(broken) << "not a pdf";
    PdfEditorWindow::open({broken}, ToolOptions{});
    EXPECT_FALSE(PdfEditorWindow::isAnyOpen());
    ASSERT_EQ(scene.alerts.size(), 1u);
    EXPECT_EQ(scene.alerts[0].message, QStringLiteral("Couldn’t open “broken.pdf”"));
}

TEST(EditorWindows, ScrollingMovesThePageLabel) {
    EditorScene scene;
    auto& window = scene.open(scene.pdf("twelve.pdf", testing::letterPages(12)));
    auto& view = window.pageView();
    EXPECT_EQ(window.editor().pageLabel(), "Page 1 of 12");
    const auto& third = window.editor().pages()[2];
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->value() + int(view.pageRect(third).top()) - 10);
    window.refreshNow();
    EXPECT_EQ(window.editor().pageLabel(), "Page 3 of 12");
    EXPECT_EQ(window.rootView().editorContent()->footer()->pageLabel()->text(), QStringLiteral("Page 3 of 12"));
    // A click in the strip scrolls the view to that page.
    window.editor().go(window.editor().pages()[7]);
    window.refreshNow();
    EXPECT_NEAR(view.pageRect(window.editor().pages()[7]).top(), editor::EditorPdfView::margin / 2, 2);
}

TEST(EditorWindows, StatusLineFollowsEditsAndSaves) {
    EditorScene scene;
    auto& window = scene.open(scene.pdf("contract.pdf", testing::letterPages(2)));
    auto& editor = window.editor();
    auto* footer = window.rootView().editorContent()->footer();
    auto status = [&] { return footer->statusLine()->text(); };
    EXPECT_EQ(status(), QStringLiteral("No changes yet"));
    EXPECT_EQ(footer->saveButton()->text(), QStringLiteral("Save Copy"));
    EXPECT_TRUE(footer->saveButton()->isEnabled());

    editor.setMode(editor::Mode::Rectangle);
    testing::Pointer{window}.drag(editor.pages()[0], {100, 500}, {300, 600});
    EXPECT_EQ(status(), QStringLiteral("Not saved yet"));

    footer->saveButton()->click();
    window.refreshNow();
    const auto copy = scene.folder.path() / "contract-edited.pdf";
    ASSERT_TRUE(std::filesystem::exists(copy));
    EXPECT_TRUE(status().startsWith(QStringLiteral("Saved contract-edited.pdf · "))) << status().toStdString();
    EXPECT_TRUE(status().endsWith(QStringLiteral(" KB")) || status().endsWith(QStringLiteral(" bytes")));
    EXPECT_EQ(footer->saveButton()->text(), QStringLiteral("Save"));
    EXPECT_FALSE(footer->saveButton()->isEnabled());

    testing::Pointer{window}.drag(editor.pages()[0], {100, 200}, {200, 300});
    EXPECT_EQ(status(), QStringLiteral("Unsaved changes"));
    EXPECT_EQ(footer->statusLine()->toolTip(), QStringLiteral("Changes since “contract-edited.pdf” was saved"));
}

TEST(EditorWindows, ClosingWithUnsavedChangesAsksFirst) {
    EditorScene scene;
    auto& window = scene.open(scene.pdf("lease.pdf", testing::letterPages(1)));
    window.window()->close();
    EXPECT_TRUE(scene.saveQuestions.empty());  // nothing changed: it closes without a word
    testing::settle();
    EXPECT_FALSE(PdfEditorWindow::isAnyOpen());

    auto& changed = scene.open(scene.pdf("lease.pdf", testing::letterPages(1)));
    changed.editor().rotateCurrentPage(90);
    scene.answers = {editor::CloseChoice::Cancel, editor::CloseChoice::Cancel};
    changed.window()->close();
    ASSERT_EQ(scene.saveQuestions.size(), 1u);
    EXPECT_EQ(scene.saveQuestions[0].message, QStringLiteral("Save your changes to “lease.pdf”?"));
    EXPECT_EQ(scene.saveQuestions[0].informative, QStringLiteral("They’re saved as a new copy. The original PDF isn’t changed."));
    EXPECT_TRUE(PdfEditorWindow::isAnyOpen());
    EXPECT_FALSE(PdfEditorWindow::confirmQuit());  // Cancel again keeps the program too
    EXPECT_TRUE(PdfEditorWindow::isAnyOpen());
}

TEST(EditorWindows, DropsOnTheStripInsertBetweenPages) {
    EditorScene scene;
    auto& window = scene.open(scene.pdf("report.pdf", testing::letterPages(4)));
    const auto extra = scene.pdf("extra.pdf", testing::letterPages(2));
    auto* list = window.rootView().editorContent()->pageList();
    const QRect second = list->visualItemRect(list->item(1));
    const QRect third = list->visualItemRect(list->item(2));
    const QPoint between((second.left() + second.right()) / 2, (second.bottom() + third.top()) / 2 + 1);
    ASSERT_EQ(list->insertionIndex(between), 2);

    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(extra.string()))});
    EXPECT_TRUE(list->handleDrop(&data, nullptr, between));
    const auto& pages = window.editor().pages();
    ASSERT_EQ(pages.size(), 6u);
    EXPECT_EQ(pages[1]->source->file(), window.editor().source());
    EXPECT_EQ(pages[2]->source->file(), extra);
    EXPECT_EQ(pages[3]->source->file(), extra);
    EXPECT_EQ(pages[4]->sourceIndex, 2);

    // A row dragged onto the place between rows 4 and 5 moves there.
    list->setCurrentRow(0);
    const QRect fourth = list->visualItemRect(list->item(3));
    EXPECT_TRUE(list->handleDrop(&data, list, QPoint(fourth.center().x(), fourth.bottom() - 2)));
    EXPECT_EQ(window.editor().pages()[3]->sourceIndex, 0);
    EXPECT_EQ(window.undoManager().undoActionName(), "Move Page");

    // A picture is not a PDF: nothing goes in, and the editor says so.
    const auto picture = scene.folder.path() / "photo.png";
    std::ofstream(picture) << "png";
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(picture.string()))});
    list->handleDrop(&data, nullptr, between);
    EXPECT_EQ(window.editor().pages().size(), 6u);
    ASSERT_FALSE(scene.alerts.empty());
    EXPECT_EQ(scene.alerts.back().message, QStringLiteral("Nothing was inserted"));
}

TEST(EditorWindows, StripMenuOffersWhatThePageAllows) {
    EditorScene scene;
    auto& window = scene.open(scene.pdf("one.pdf", testing::letterPages(1)));
    std::unique_ptr<QMenu> menu(window.rootView().editorContent()->pageList()->makeContextMenu(0));
    QStringList enabled;
    for (QAction* action : menu->actions())
        if (!action->isSeparator() && action->isEnabled()) enabled << action->text();
    EXPECT_EQ(enabled, (QStringList{"Rotate Left", "Rotate Right", "Insert Pages from PDF…", "Extract This Page…"}));
}

}  // namespace quarrix
