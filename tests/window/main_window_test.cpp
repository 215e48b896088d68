/*
 * Drives the main window as a user would, with sent drag events, key presses and clicks, and
 * checks both the widgets and the application state behind them. Most tests build a FakeState and
 * a MainWindow on its AppState; the fakes let a test decide when a job reports or finishes and
 * record what was revealed. Scans and jobs end later, so their effects are awaited with pumpUntil
 * before they are checked. The last test swaps in the real engine and works on real files.
 */
#include "window/main_window.h"

#include "look/focus_ring.h"
#include "look/styled_button.h"
#include "app/real_services.h"
#include "support/app_fakes.h"
#include "support/temp_folder.h"
#include "window/file_drop.h"
#include "window/files_panel.h"
#include "window/main_column.h"
#include "window/recent_section.h"
#include "window/results_panel.h"
#include "window/running_card.h"
#include "window/sidebar_rows.h"
#include "window/tool_sidebar.h"
#include "window/window_widgets.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QImage>
#include <QMimeData>
#include <QTest>
#include <QScreen>
#include <QUrl>

#include <set>

#include <gtest/gtest.h>

namespace quarrix {
namespace {

using testing::FakeState;
using testing::pumpUntil;

// The caller owns the data, and drag and drop events keep only a pointer to it, so it must outlive
// any event made from it.
std::unique_ptr<QMimeData> dragOf(const QList<QUrl>& urls) {
    auto data = std::make_unique<QMimeData>();
    data->setUrls(urls);
    return data;
}

// The web address is dropped while the files around it keep their order, b before a, and a folder
// counts like a file. A path given as plain text is not a file drag.
TEST(FileDrop, KeepsTheDraggedOrderAndSkipsWhatIsNoLocalFile) {
    const auto data = dragOf({QUrl::fromLocalFile("/in/b.jpg"), QUrl("https://example.org/a.jpg"),
                              QUrl::fromLocalFile("/in/a.jpg"), QUrl::fromLocalFile("/in/Scans")});
    EXPECT_EQ(droppedFiles(data.get()), (Paths{"/in/b.jpg", "/in/a.jpg", "/in/Scans"}));
    QMimeData text;
    text.setText(QStringLiteral("/in/a.jpg"));
    EXPECT_FALSE(carriesFiles(&text));
    EXPECT_FALSE(carriesFiles(dragOf({QUrl("https://example.org/a.jpg")}).get()));
}

TEST(MainWindow, CannotShrinkBelowItsMinimumWhichFitsTheScreen) {
    FakeState state;
    MainWindow window(*state.state);
    window.resize(300, 200);
    // 920 × 640 where the screen has room (the test screen is 800 wide): never more than the
    // screen leaves beside a title bar, so a window at its minimum still fits.
    const QSize room = window.screen()->availableGeometry().size();
    // On a screen 800 wide the limit is 800 - 24 = 776, below the wished 920, so the window is 776
    // wide. The 80 taken off the height leaves space for the 40 allowed for a title bar below.
    EXPECT_EQ(window.size(), MainWindow::minimumSize.boundedTo(room - QSize(24, 80)));
    EXPECT_LT(window.width(), room.width());
    EXPECT_LE(window.height() + 40, room.height());
}

TEST(MainWindow, FileDragIsFramedAndDroppedAsACopyInDraggedOrder) {
    FakeState state;
    MainWindow window(*state.state);
    window.show();
    // c comes before a, so a window that sorted the files would fail the order check at the end.
    const auto data = dragOf({QUrl::fromLocalFile("/in/c.jpg"), QUrl::fromLocalFile("/in/a.jpg")});
    QDragEnterEvent enter(QPoint(400, 300), Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
    EXPECT_TRUE(window.dropHighlight()->isVisible());
    // The frame follows the column's margins inside the window, not the window's edge.
    EXPECT_EQ(window.dropHighlight()->geometry(), window.rect().marginsRemoved(MainWindow::columnMargins));

    // Opened on purpose: the drop must also leave the settings page, so that the new files are in
    // view.
    state->setShowingSettings(true);
    // The file manager offers a move as well; the window still takes a copy.
    QDropEvent drop(QPointF(400, 300), Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    drop.setDropAction(Qt::MoveAction);
    QCoreApplication::sendEvent(&window, &drop);
    EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
    EXPECT_FALSE(window.dropHighlight()->isVisible());
    EXPECT_EQ(state->inputs(), (Paths{"/in/c.jpg", "/in/a.jpg"}));
    EXPECT_FALSE(state->showingSettings());
}

// The position and button match the file drag above; it is the content that makes the window
// refuse.
TEST(MainWindow, TextDragIsRefusedAndNotFramed) {
    FakeState state;
    MainWindow window(*state.state);
    window.show();
    QMimeData text;
    text.setText(QStringLiteral("hello"));
    QDragEnterEvent enter(QPoint(400, 300), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &enter);
    EXPECT_FALSE(enter.isAccepted());
    EXPECT_FALSE(window.dropHighlight()->isVisible());
}

// Follows one selection from adding files to revealing results, then checks when the finished
// job's results and status are hidden and shown again. The steps build on each other, so their
// order matters.
TEST(MainWindow, ChosenFilesRunWithCtrlReturnShowProgressAndRevealTheirResults) {
    FakeState state;
    state->setSelectedTool(Tool::Grayscale);
    MainWindow window(*state.state);
    window.show();
    window.activateWindow();
    // Shortcuts reach only an active window, so the Ctrl+Return below would be lost without this
    // wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    MainColumn* column = window.mainColumn();
    FilesPanel* files = column->filesPanel();
    EXPECT_TRUE(files->model().isEmpty);

    state->add({"/in/a.jpg", "/in/b.jpg"});
    // The file count is awaited as well, so a scan that has not begun cannot pass for a finished
    // one.
    ASSERT_TRUE(pumpUntil([&] { return !state->isScanning() && state->expanded().size() == 2; }));
    EXPECT_EQ(files->model().headline.toStdString(), "2 images ready");
    EXPECT_TRUE(files->runButton()->isEnabled());
    EXPECT_FALSE(column->runningCard()->isVisible());

    QTest::keyClick(&window, Qt::Key_Return, Qt::ControlModifier);
    // The fake engine keeps the job open until finish() is called, which leaves time to check the
    // running card and the progress in between.
    ASSERT_TRUE(pumpUntil([&] { return state.fakes.engine->runs() == 1; }));
    ASSERT_TRUE(pumpUntil([&] { return state->isRunning(); }));
    EXPECT_TRUE(column->runningCard()->isVisible());
    EXPECT_EQ(files->runButton()->text().toStdString(), "Add to Queue");
    state.fakes.engine->report(1, 2, 0.5);
    ASSERT_TRUE(pumpUntil([&] { return column->runningCard()->model().progressText == "1 of 2 · 50%"; }));

    const Paths outputs{"/in/a-bw.jpg", "/in/b-bw.jpg"};
    state.fakes.engine->finish(ItemResults{
        ItemResult("/in/a.jpg", {outputs[0]}, ItemResult::Status::Done, std::nullopt, 100, 2000),
        ItemResult("/in/b.jpg", {outputs[1]}, ItemResult::Status::Done, std::nullopt, 100, 3000)});
    ASSERT_TRUE(pumpUntil([&] { return !state->isRunning(); }));
    EXPECT_FALSE(column->runningCard()->isVisible());
    EXPECT_TRUE(column->resultsPanel()->isVisible());
    ASSERT_EQ(column->resultsPanel()->model().rows.size(), 2u);
    // The second row is b.jpg, whose result ends in 3000; a KB is 1000 bytes here.
    EXPECT_EQ(column->resultsPanel()->model().rows[1].detail.toStdString(), "3 KB");

    // (The job itself may already have shown its outputs, as the options ask.)
    ASSERT_TRUE(files->revealLink()->isVisible());
    const std::size_t revealedBefore = state.fakes.revealer->revealed.size();
    files->revealLink()->click();
    ASSERT_EQ(state.fakes.revealer->revealed.size(), revealedBefore + 1);
    // One click makes one request holding both outputs in order, not a request per file.
    EXPECT_EQ(state.fakes.revealer->revealed.back(), outputs);

    // Another tool hides the results and the summary line; coming back shows them again.
    const QString summary = files->model().status;
    EXPECT_FALSE(summary.isEmpty());
    state->setSelectedTool(Tool::Resize);
    EXPECT_FALSE(column->resultsPanel()->isVisible());
    EXPECT_TRUE(files->model().status.isEmpty());
    state->setSelectedTool(Tool::Grayscale);
    EXPECT_TRUE(column->resultsPanel()->isVisible());
    EXPECT_EQ(files->model().status, summary);
    // Other files: the story of the last ones is not theirs.
    state->add({"/in/c.jpg"});
    EXPECT_FALSE(column->resultsPanel()->isVisible());
    EXPECT_TRUE(files->model().status.isEmpty());

    // A job from outside shows in its own places, never in this card.
    state->runFromFinder(Tool::Grayscale, {"/other/1.jpg", "/other/2.jpg"}, std::nullopt);
    ASSERT_TRUE(pumpUntil([&] { return state.fakes.engine->runs() == 2 && state->currentTotal() == 2; }));
    EXPECT_FALSE(column->runningCard()->isVisible());
    EXPECT_TRUE(files->model().status.isEmpty());
    state.fakes.engine->finish(std::nullopt);
    ASSERT_TRUE(pumpUntil([&] { return !state->isRunning(); }));
    EXPECT_TRUE(files->model().status.isEmpty());
}

// The window from the keyboard alone: Tab rings each control it reaches, the sidebar moves with
// the arrow keys and picks with Return, and Esc leaves the settings page.
TEST(MainWindow, TheKeyboardReachesEveryControlAndShowsWhereItIs) {
    FakeState state;
    state->setSelectedTool(Tool::Grayscale);
    MainWindow window(*state.state);
    window.resize(1240, 840);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Keys go to the focused widget, as real typing does, and to the window only while nothing has
    // focus.
    const auto press = [&](int key) { QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &window, Qt::Key(key)); };

    std::set<QWidget*> visited;
    for (int stop = 0; stop < 12; ++stop) {
        // Taken before the Tab press, so the later comparison shows what the move of focus
        // changed.
        const QImage before = window.grab().toImage();
        press(Qt::Key_Tab);
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        visited.insert(focused);
        QWidget* ring = FocusRing::overlayFor(focused);
        ASSERT_NE(ring, nullptr) << "no ring on " << focused->metaObject()->className() << " at Tab " << stop;
        // Both geometries are compared without mapping, so the ring has to lie in the same
        // parent's coordinates as its control.
        EXPECT_TRUE(ring->geometry().contains(focused->geometry()));
        // The ring shows: pixels change around the focused control.
        const QRect box(focused->mapTo(&window, QPoint(-3, -3)), focused->size() + QSize(6, 6));
        const QImage after = window.grab().toImage();
        EXPECT_NE(before.copy(box), after.copy(box)) << focused->metaObject()->className() << " at Tab " << stop;
    }
    // Twelve stops may repeat at most two controls; focus caught in a small loop would fail here.
    EXPECT_GE(visited.size(), 10u);

    // The sidebar: Home to the first row, Down to the first tool, Return picks it.
    ToolSidebar* sidebar = window.sidebar();
    // The Tab presses may have ended anywhere, so the sidebar part starts from a known row.
    sidebar->row(Tool::Grayscale)->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Home);
    // The first stop is the heading of the first category, not a tool, so one Down is needed to
    // reach the first tool.
    EXPECT_EQ(QApplication::focusWidget(), sidebar->header(allToolCategories().front()));
    press(Qt::Key_Down);
    SidebarRow* first = sidebar->row(allTools().front());
    EXPECT_EQ(QApplication::focusWidget(), first);
    press(Qt::Key_Return);
    ASSERT_TRUE(pumpUntil([&] { return state->selectedTool() == allTools().front(); }));
    press(Qt::Key_End);
    EXPECT_EQ(QApplication::focusWidget(), sidebar->settingsRow());
    // Up only has to leave the settings row; Down must come back to it, for Space to open the
    // settings.
    press(Qt::Key_Up);
    EXPECT_NE(QApplication::focusWidget(), sidebar->settingsRow());
    press(Qt::Key_Down);
    press(Qt::Key_Space);
    ASSERT_TRUE(pumpUntil([&] { return state->showingSettings(); }));
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(state->showingSettings());
}

// What the window shows is what it would paint afresh: when a shorter tool's options move the
// cards up, no outline of a card (its edge, its shadow) stays where it was. The screen's copy is
// the window's backing store, which only the repaints Qt was asked for have drawn.
TEST(MainWindow, CardsThatMoveUpLeaveNoOutlineWhereTheyWere) {
    FakeState state;
    MainWindow window(*state.state);
    window.resize(1240, 840);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Both pictures are turned into the same pixel format, so their colours can be compared one by
    // one.
    const auto shown = [&] { return window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32); };
    const auto painted = [&] { return window.grab().toImage().convertToFormat(QImage::Format_RGB32); };
    // The order matters: the tool with the longer options goes first, and the short wait lets its
    // layout reach the screen, so there is an old outline that could be left behind.
    for (Tool tool : {Tool::RemoveBackground, Tool::StripMetadata}) {
        state->setSelectedTool(tool);
        QTest::qWait(50);
    }
    // Below the recent jobs, where they stood with the longer options.
    RecentSection* recent = window.mainColumn()->recentSection();
    const QRect below(recent->mapTo(&window, QPoint(0, recent->height())), QSize(recent->width(), 160));
    // The same rectangle is cut from both pictures and read pixel by pixel, so their sizes must
    // agree first.
    ASSERT_TRUE(pumpUntil([&] { return shown().size() == painted().size(); }));
    int stale = 0;
    ASSERT_TRUE(pumpUntil([&] {
        const QImage screen = shown().copy(below), fresh = painted().copy(below);
        // Reset on each try, so the failure message gives the count of the last comparison and not
        // a sum.
        stale = 0;
        for (int y = 0; y < fresh.height(); ++y)
            for (int x = 0; x < fresh.width(); ++x) {
                const QRgb a = screen.pixel(x, y), b = fresh.pixel(x, y);
                // The largest channel difference decides, with 6 allowed for small deviations: (3,
                // 6, 2) passes, (0, 7, 0) counts as stale.
                if (std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))}) > 6)
                    ++stale;
            }
        return stale == 0;
    }, 10000)) << stale << " pixels below the recent jobs differ from a fresh paint";
}

TEST(MainWindow, InputRowsAreReusedAndRemoveTheirOwnInput) {
    FakeState state;
    MainWindow window(*state.state);
    window.show();
    state->add({"/in/a.jpg", "/in/b.jpg", "/in/c.jpg"});
    ASSERT_TRUE(pumpUntil([&] { return !state->isScanning(); }));
    FilesPanel* files = window.mainColumn()->filesPanel();
    auto rows = files->findChildren<SymbolButton*>();
    // One button per input is expected, so a further SymbolButton in the panel would break this
    // count and the index below.
    ASSERT_EQ(rows.size(), 3);
    rows[1]->click();
    EXPECT_EQ(state->inputs(), (Paths{"/in/a.jpg", "/in/c.jpg"}));
    // The inputs change at once, but removing one may start a new scan, so the panel is checked
    // after it has settled.
    ASSERT_TRUE(pumpUntil([&] { return !state->isScanning(); }));
    EXPECT_EQ(files->findChildren<SymbolButton*>().size(), 2);
    EXPECT_EQ(files->model().rows, (Paths{"/in/a.jpg", "/in/c.jpg"}));
}

TEST(MainWindow, BlackAndWhiteRunsThroughTheRealEngineAndRevealsBothOutputs) {
    testing::ensureApplication();
    // Declared before the state and the window, so it is destroyed after them and the photos exist
    // as long as they might be used.
    testing::TempFolder folder;
    const Paths photos{folder.path() / "a.jpg", folder.path() / "b.jpg"};
    for (const auto& photo : photos) {
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(QColor(200, 80, 40));
        ASSERT_TRUE(picture.save(QString::fromStdString(photo.string())));
    }
    testing::Fakes fakes;
    AppServices services = fakes.services();
    // Only the engine is real. It has to be replaced before the services are moved into the state;
    // the fake revealer stays and records the click at the end.
    services.engine = std::make_unique<ProcessorEngine>();
    AppState state(std::move(services));
    state.setSelectedTool(Tool::Grayscale);
    MainWindow window(state);
    window.show();
    window.activateWindow();
    // Generous waits: the real engine shares the machine with the rest of the suite.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 15000));
    state.open(photos);
    ASSERT_TRUE(pumpUntil([&] { return !state.isScanning() && state.expanded().size() == 2; }, 30000));
    FilesPanel* files = window.mainColumn()->filesPanel();
    EXPECT_EQ(files->model().headline.toStdString(), "2 images ready");

    QTest::keyClick(&window, Qt::Key_Return, Qt::ControlModifier);
    // Both conditions are needed: not running is also true before the job starts, and results
    // alone could come before it has ended.
    ASSERT_TRUE(pumpUntil([&] { return !state.results().empty() && !state.isRunning(); }, 30000));
    const auto& rows = window.mainColumn()->resultsPanel()->model().rows;
    ASSERT_EQ(rows.size(), 2u);
    for (const auto& row : rows) {
        EXPECT_EQ(row.status, ItemResult::Status::Done);
        EXPECT_FALSE(row.detail.isEmpty());  // the size written
        ASSERT_EQ(row.outputs.size(), 1u);
        // Existence on disk shows that the engine really wrote the file; the pixels are not looked
        // at.
        EXPECT_TRUE(std::filesystem::exists(row.outputs.front()));
    }
    const std::size_t revealedBefore = fakes.revealer->revealed.size();
    files->revealLink()->click();
    ASSERT_EQ(fakes.revealer->revealed.size(), revealedBefore + 1);
    // Both files come in a single request, in the order of the result rows.
    EXPECT_EQ(fakes.revealer->revealed.back(), (Paths{rows[0].outputs.front(), rows[1].outputs.front()}));
}

}  // namespace
}  // namespace quarrix
