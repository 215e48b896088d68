// The editor windows: how many open, where they go, the page label, saving from the footer with
// its status line, closing with unsaved changes, pages dropped on the strip, rows that scroll in
// a narrow window, and the keyboard: Tab, the mode buttons' arrows, the page keys and shortcuts.
#include "editor/window/editor_buttons.h"
#include "editor/window/editor_footer.h"
#include "editor/window/editor_toolbar.h"
#include "editor/window/page_strip.h"
#include "editor/window/pdf_editor_view.h"
#include "editor_window_scene.h"

#include "look/focus_ring.h"
#include "look/screen_fit.h"
#include "look/styled_button.h"

#include <QDialog>
#include <QLabel>
#include <QLayout>
#include <QScreen>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QTimer>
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
    // Each window sits 28 right of and 28 below the one before as far as the screen has room, and
    // never leaves it: on this 1600 × 1000 screen the fifth stops short of the bottom edge.
    const auto place = [](size_t index) { return PdfEditorWindow::editors()[index]->window()->pos(); };
    EXPECT_EQ(place(1) - place(0), QPoint(28, 28));
    EXPECT_EQ(place(2) - place(1), QPoint(28, 28));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    for (const auto& entry : PdfEditorWindow::editors())
        EXPECT_TRUE(screen.contains(entry->window()->frameGeometry())) << entry->window()->frameGeometry().y();
    EXPECT_EQ(place(4).x() - place(3).x(), 28);
    EXPECT_LT(place(4).y() - place(3).y(), 28);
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

namespace {

// The window shown and active, as the keyboard finds it.
void activate(PdfEditorWindow& window) {
    window.window()->show();
    window.window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.window()));
}

void press(int key, Qt::KeyboardModifiers modifiers = {}) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
}

}  // namespace

// In a window as narrow as the editor gets on a small screen (or at twice the scale), the toolbar
// and footer rows scroll inside their panels instead of holding the window wider, and Tab brings
// a control that was scrolled away into view.
TEST(EditorWindows, RowsScrollAcrossInANarrowWindow) {
    EditorScene scene;
    auto& window = scene.open(scene.pdf("wide.pdf", testing::letterPages(2)));
    activate(window);
    window.editor().setMode(editor::Mode::Draw);  // a wide toolbar
    window.refreshNow();
    // As small as the editor is ever made, on the smallest screen.
    window.window()->setMinimumSize(ScreenFit::leastSize);
    window.window()->resize(560, 380);
    testing::settle(50);
    EXPECT_EQ(window.window()->size(), QSize(560, 380));
    EXPECT_LE(window.window()->layout()->minimumSize().width(), 560);
    EXPECT_LE(window.window()->layout()->minimumSize().height(), 380);
    auto* content = window.rootView().editorContent();
    StyledButton* save = content->footer()->saveButton();
    const auto shown = [&](QWidget* control) {
        return window.window()->rect().contains(QRect(control->mapTo(window.window(), QPoint(0, 0)), control->size()));
    };
    EXPECT_FALSE(shown(save));
    EXPECT_FALSE(shown(content->toolbar()->redoButton()));
    content->footer()->saveAsButton()->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), save) << QApplication::focusWidget()->metaObject()->className();
    EXPECT_TRUE(shown(save));
}

// Tab goes round the window as it reads, each stop ringed: the page's footer controls, the
// toolbar's mode buttons as one stop (with the current mode's style controls and the enabled edit
// buttons after it), the strip and its buttons, and the page again.
TEST(EditorWindows, TabGoesRoundEveryControlAndRingsEach) {
    EditorScene scene;
    auto& window = scene.open(scene.pdf("tour.pdf", testing::letterPages(3)));
    activate(window);
    auto* content = window.rootView().editorContent();
    QWidget* page = &window.pageView();
    ASSERT_EQ(QApplication::focusWidget(), page) << "the page has the keyboard first";
    const auto nameOf = [&](QWidget* control) {
        if (control == page) return QStringLiteral("page");
        if (control == content->pageList()) return QStringLiteral("strip");
        if (!control->accessibleName().isEmpty()) return control->accessibleName();
        if (auto* button = qobject_cast<QAbstractButton*>(control)) return button->text();
        return QString::fromUtf8(control->metaObject()->className());
    };
    // Round from the page back to it, checking the ring at every stop.
    const auto tour = [&] {
        QStringList stops;
        for (int press = 0; press < 30; ++press) {
            const QImage before = window.window()->grab().toImage();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* focused = QApplication::focusWidget();
            if (!focused) return stops;
            stops << nameOf(focused);
            EXPECT_TRUE(FocusRing::isShown(focused)) << stops.back().toStdString();
            const QRect box(focused->mapTo(window.window(), QPoint(-3, -3)), focused->size() + QSize(6, 6));
            EXPECT_NE(before.copy(box), window.window()->grab().toImage().copy(box)) << "no ring on " << stops.back().toStdString();
            if (focused == page) break;
        }
        return stops;
    };
    EXPECT_EQ(tour(), (QStringList{"Rotate this page left", "Rotate this page right", "Delete this page", "Flatten",
                                   "Compress", "Save As…", "Save Copy", "Select", "strip",
                                   "Insert pages from another PDF after this page", "Extract pages to a new PDF…", "page"}));

    // In Draw mode after a stroke: the mode's colour and line width follow the modes, and Undo.
    window.editor().setMode(editor::Mode::Draw);
    testing::Pointer{window}.drag(window.editor().pages()[0], {100, 500}, {300, 600});
    page->setFocus(Qt::TabFocusReason);
    const QStringList drawing = tour();
    const auto draw = drawing.indexOf(QStringLiteral("Draw"));
    ASSERT_GE(draw, 0) << drawing.join(", ").toStdString();
    EXPECT_EQ(drawing.mid(draw, 5), (QStringList{"Draw", "Colour", "Line width", "Undo", "strip"}))
        << drawing.join(", ").toStdString();
}

// The mode buttons are one Tab stop: the arrows and Home and End walk them without choosing,
// Return or Space chooses, and coming back with Shift+Tab lands on the chosen mode.
TEST(EditorWindows, ModeButtonsAreOneStopWalkedWithTheArrows) {
    EditorScene scene;
    auto& window = scene.open(scene.pdf("modes.pdf", testing::letterPages(1)));
    activate(window);
    auto* toolbar = window.rootView().editorContent()->toolbar();
    const auto& modes = toolbar->modeButtons();
    modes.front()->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Right);
    EXPECT_EQ(QApplication::focusWidget(), modes[1]);
    EXPECT_EQ(window.editor().mode(), editor::Mode::Select);
    press(Qt::Key_End);
    EXPECT_EQ(QApplication::focusWidget(), modes.back());
    press(Qt::Key_Left);
    press(Qt::Key_Return);
    ASSERT_TRUE(testing::pumpUntil([&] { return window.editor().mode() == editor::Mode::Rectangle; }));
    window.refreshNow();
    press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget()->accessibleName(), QStringLiteral("Colour"));
    press(Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), modes[7]);
    press(Qt::Key_Home);
    press(Qt::Key_Space);
    EXPECT_EQ(window.editor().mode(), editor::Mode::Select);
}

// Page Down and Up, Home and End in the page view, and the arrows too in the strip, go from page
// to page and stop at the ends.
TEST(EditorWindows, PageKeysGoThroughThePages) {
    EditorScene scene;
    auto& window = scene.open(scene.pdf("pages.pdf", testing::letterPages(4)));
    activate(window);
    QWidget* page = &window.pageView();
    QWidget* strip = window.rootView().editorContent()->pageList();
    struct Case {
        const char* name;
        QWidget* place;
        Qt::Key key;
        int expected;
    };
    const Case cases[] = {
        {"page down", page, Qt::Key_PageDown, 1},   {"again", page, Qt::Key_PageDown, 2},
        {"page up", page, Qt::Key_PageUp, 1},       {"end", page, Qt::Key_End, 3},
        {"down at the end", page, Qt::Key_PageDown, 3}, {"home", page, Qt::Key_Home, 0},
        {"up at the start", page, Qt::Key_PageUp, 0}, {"strip down", strip, Qt::Key_Down, 1},
        {"strip page down", strip, Qt::Key_PageDown, 2}, {"strip up", strip, Qt::Key_Up, 1},
        {"strip end", strip, Qt::Key_End, 3},        {"strip home", strip, Qt::Key_Home, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.place->setFocus(Qt::TabFocusReason);
        press(c.key);
        window.refreshNow();
        EXPECT_EQ(window.editor().currentPageIndex(), c.expected);
        EXPECT_EQ(window.editor().pageLabel(), "Page " + std::to_string(c.expected + 1) + " of 4");
    }
}

// The shortcuts the help texts name: Ctrl+Z and Ctrl+Shift+Z undo and redo, Ctrl+S saves the copy
// and Ctrl+Shift+S asks where to, wherever the focus is.
TEST(EditorWindows, ShortcutsOfTheHelpTextsWork) {
    EditorScene scene;
    auto& window = scene.open(scene.pdf("keys.pdf", testing::letterPages(2)));
    activate(window);
    auto& editor = window.editor();
    editor.rotateCurrentPage(90);
    window.rootView().editorContent()->pageList()->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(editor.pages()[0]->rotation, 0);
    press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(editor.pages()[0]->rotation, 90);
    window.refreshNow();
    press(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(testing::pumpUntil([&] { return std::filesystem::exists(scene.folder.path() / "keys-edited.pdf"); }));

    // The dialog runs a loop of its own: a timer answers it from inside.
    QString asked;
    QTimer answer;
    answer.setInterval(20);
    QObject::connect(&answer, &QTimer::timeout, [&asked] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            asked = dialog->windowTitle();
            dialog->reject();
        }
    });
    answer.start();
    window.pageView().setFocus(Qt::TabFocusReason);
    press(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(testing::pumpUntil([&] { return !asked.isEmpty(); }));
    EXPECT_EQ(asked, QStringLiteral("Save As"));
}

}  // namespace quarrix
