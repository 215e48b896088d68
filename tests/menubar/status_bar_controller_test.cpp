// The tray item and its panel over a scripted job engine and a fake clock: what the item shows
// through a job, the finished mark, the option, and what the panel runs.
#include "menubar/status_bar_controller.h"

#include "menubar/panel_widgets.h"
#include "menubar/status_panel.h"
#include "support/app_fakes.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QSystemTrayIcon>
#include <QTest>
#include <QMimeData>

#include <gtest/gtest.h>

namespace quarrix {

using namespace std::chrono_literals;
using testing::FakeState;
using testing::pumpUntil;
using testing::settle;

namespace {

// Holds the controller together with what it works on. The controller is declared last so that it
// is destroyed first, while the state and clock it was given still exist. The callbacks capture
// this, so a Tray must stay where it was built.
struct Tray {
    FakeState state;
    std::vector<FileChooser::Request> asked;
    Paths chosen;
    int windowsOpened = 0;
    std::unique_ptr<StatusBarController> controller;

    explicit Tray(ToolOptions options = {}) : state(options) {
        StatusBarController::Actions actions;
        actions.openWindow = [this] { ++windowsOpened; };
        // Records each request and answers with chosen, which starts empty; an empty answer plays
        // the part of a cancelled dialog.
        actions.chooseFiles = [this](const FileChooser::Request& request) {
            asked.push_back(request);
            return chosen;
        };
        controller = std::make_unique<StatusBarController>(*state.state, *state.fakes.clock, std::move(actions));
        settle(20);
    }
    // Settles before reading, so a test may change the state directly and then call look().
    // hasItem() goes straight to the controller, so a test that changes an option has to settle by
    // itself first.
    const StatusItemLook& look() {
        settle(20);
        return controller->look();
    }
    void start(Tool tool = Tool::Rotate, Paths files = {"/a/1.png"}) {
        // The count is taken before the job is requested, so the helper also works for a second
        // job. A failing ASSERT returns from this helper only, not from the test that called it,
        // which is also why the helper returns void.
        const int runs = state.fakes.engine->runs();
        state->runFromFinder(tool, files, std::nullopt);
        ASSERT_TRUE(pumpUntil([&] { return state.fakes.engine->runs() == runs + 1; }));
    }
    void finish() {
        // Ending the run in the engine is not enough: the state learns of it later, so the helper
        // waits until the job no longer counts as running.
        state.fakes.engine->finish();
        ASSERT_TRUE(pumpUntil([&] { return !state->isRunning(); }));
        settle(20);
    }
    void advance(std::chrono::milliseconds step) {
        state.fakes.clock->advance(step);
        settle(20);
    }
};

// With the idle icon off, hasItem() is true only while a job or the finished mark keeps the item
// there, which lets the tests see exactly when the mark goes.
ToolOptions hiddenWhenIdle() {
    ToolOptions options;
    options.showMenuBarIconWhenIdle = false;
    return options;
}

TEST(StatusBarController, FollowsAJobAndShowsTheCheckMarkForFourSeconds) {
    Tray tray(hiddenWhenIdle());
    EXPECT_FALSE(tray.controller->hasItem());
    tray.start();
    tray.state.fakes.engine->report(0, 1, 0.42);
    // Progress reaches the state with a delay. The wait uses 0.4 as its limit, just below the
    // reported 0.42, to avoid comparing floating-point values for equality.
    ASSERT_TRUE(pumpUntil([&] { return tray.state->progress() > 0.4; }));
    EXPECT_TRUE(tray.controller->hasItem());
    EXPECT_EQ(tray.look().title, " 42%");
    EXPECT_EQ(tray.look().accessibleLabel, "Quarrix, working, 42 percent");
    // Only the beginning is compared; what may follow the label in the tooltip is left open here.
    EXPECT_TRUE(tray.controller->item()->toolTip().startsWith("Quarrix, working, 42 percent"));
    // Pausing changes the symbol but keeps the percentage.
    tray.state->pause();
    EXPECT_EQ(tray.look().symbol, "pause.circle");
    EXPECT_EQ(tray.look().title, " 42%");

    // The job is finished from the paused state, so the check mark must replace the pause symbol
    // as well.
    tray.finish();
    EXPECT_EQ(tray.look().symbol, "checkmark.circle");
    EXPECT_FALSE(tray.look().green);
    // The mark is still there at 3999 ms and gone at 4000 ms. The fake clock makes this edge
    // exact, however slowly the test runs.
    tray.advance(3999ms);
    EXPECT_TRUE(tray.controller->hasItem());
    tray.advance(1ms);
    EXPECT_FALSE(tray.controller->hasItem());
}

// The first finish's timer clears the mark, so the second finish's mark lasts about a second.
TEST(StatusBarController, TwoFinishesThreeSecondsApart) {
    Tray tray(hiddenWhenIdle());
    tray.start();
    tray.finish();
    // Counted from the first finish, the second comes at 3000 ms and the mark goes at 4000 ms, not
    // at 7000 ms.
    tray.advance(3000ms);
    tray.start();
    tray.finish();
    EXPECT_EQ(tray.look().symbol, "checkmark.circle");
    tray.advance(1000ms);
    EXPECT_FALSE(tray.controller->hasItem()) << "cleared 4 s after the first finish";
    // This reaches 7000 ms, four seconds after the second finish, and the item must not have come
    // back.
    tray.advance(3000ms);
    EXPECT_FALSE(tray.controller->hasItem());
}

TEST(StatusBarController, TheOptionShowsAndRemovesTheIdleItem) {
    Tray tray(hiddenWhenIdle());
    EXPECT_FALSE(tray.controller->hasItem());
    // No job runs here, so the controller has to react to the option change itself.
    tray.state->updateOptions([](ToolOptions& options) { options.showMenuBarIconWhenIdle = true; });
    settle(20);
    EXPECT_TRUE(tray.controller->hasItem());
    EXPECT_EQ(tray.look().symbol, "face.smiling");
    tray.state->updateOptions([](ToolOptions& options) { options.showMenuBarIconWhenIdle = false; });
    settle(20);
    EXPECT_FALSE(tray.controller->hasItem());
}

TEST(StatusBarController, OpeningRaisesTheCountAndClearsTheSearch) {
    Tray tray;
    tray.controller->togglePanel();
    ASSERT_TRUE(tray.controller->panel());
    EXPECT_EQ(tray.controller->model().openCount(), 1);
    // The text is typed during the first opening and read again only after the third toggle, so
    // the test does not care whether closing or reopening clears it.
    tray.controller->panel()->setQuery("pdf");
    tray.controller->togglePanel();
    EXPECT_EQ(tray.controller->model().openCount(), 1) << "closing does not count";
    tray.controller->togglePanel();
    EXPECT_EQ(tray.controller->model().openCount(), 2);
    EXPECT_EQ(tray.controller->panel()->query(), "");
}

TEST(StatusBarController, DroppedFilesRunWithoutAskingAndLinksAreLeftOut) {
    Tray tray;
    tray.controller->togglePanel();
    auto* tile = tray.controller->panel()->tile(Tool::Compress);
    ASSERT_TRUE(tile);
    EXPECT_FALSE(tile->dropUrls({QUrl("https://example.com/x.png")})) << "links alone are refused";
    EXPECT_EQ(tray.state.fakes.engine->runs(), 0);
    // A mixed drop is accepted for its local files: the link is dropped and b.png stays ahead of
    // a.png, as the job's inputs show below.
    EXPECT_TRUE(tile->dropUrls(
        {QUrl::fromLocalFile("/d/b.png"), QUrl("https://example.com/x.png"), QUrl::fromLocalFile("/d/a.png")}));
    ASSERT_TRUE(pumpUntil([&] { return tray.state.fakes.engine->runs() == 1; }));
    ASSERT_TRUE(tray.state->current());
    EXPECT_EQ(tray.state->current()->tool, Tool::Compress);
    EXPECT_EQ(tray.state->current()->inputs, (Paths{"/d/b.png", "/d/a.png"}));
    // The dropped files already answer the question of what to work on, so the chooser must stay
    // closed.
    EXPECT_TRUE(tray.asked.empty());
    EXPECT_FALSE(tray.controller->panel()->isVisible()) << "running a tool closes the panel";
    tray.finish();
}

TEST(StatusBarController, ATileTakesADropAsACopyWhateverTheSourceOffers) {
    Tray tray;
    tray.controller->togglePanel();
    auto* tile = tray.controller->panel()->tile(Tool::Compress);
    ASSERT_TRUE(tile);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile("/d/a.png")});
    // The source allows both copy and move and proposes a move. Simply accepting the proposal
    // would keep the move, after which the source may remove its files; the tile has to set the
    // copy action itself.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    enter.setDropAction(Qt::MoveAction);
    QCoreApplication::sendEvent(tile, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
    // The drop carries its own action, separate from the one settled on entering, so the tile must
    // choose copy a second time.
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    drop.setDropAction(Qt::MoveAction);
    QCoreApplication::sendEvent(tile, &drop);
    EXPECT_EQ(drop.dropAction(), Qt::CopyAction) << "the file manager must not delete the originals";
    ASSERT_TRUE(pumpUntil([&] { return tray.state.fakes.engine->runs() == 1; }));
    tray.finish();
}

TEST(StatusBarController, ATileClickAsksForFiles) {
    Tray tray;
    // Passing no files makes the controller ask for them. Here chosen is still empty, so the
    // request is recorded and no job follows.
    tray.controller->model().run(Tool::EditPDF, std::nullopt);
    ASSERT_EQ(tray.asked.size(), 1u);
    EXPECT_FALSE(tray.asked[0].allowsMultiple);
    EXPECT_EQ(tray.asked[0].acceptText, "Open");
    EXPECT_EQ(tray.asked[0].message, "Choose a PDF to edit");
    // The request is built without opening a chooser, which lets the wording for a tool that takes
    // many files be compared with the single-file one above.
    const auto compress = StatusBarController::chooseRequest(Tool::Compress);
    EXPECT_EQ(tray.asked[0].pick, FileChooser::Pick::Files);
    EXPECT_EQ(compress.pick, FileChooser::Pick::FilesOrFolders) << "the chooser takes folders too";
    EXPECT_EQ(compress.acceptText, "Run");
    EXPECT_EQ(compress.message, "Choose images or folders for Compress");
    EXPECT_EQ(tray.state.fakes.engine->runs(), 0) << "a cancelled choice runs nothing";
}

TEST(StatusPanel, KeysMoveWrapAndRunTheHighlightedResult) {
    Tray tray;
    tray.controller->togglePanel();
    StatusPanel* panel = tray.controller->panel();
    QLineEdit* field = panel->searchField();
    panel->setQuery("image");
    // Seven rows is the limit of the visible list, so the last row is 6. The highlight then goes
    // from 0 up to 6, down to 0 and down to 1.
    ASSERT_EQ(panel->resultRows().size(), 7u);
    QTest::keyClick(field, Qt::Key_Up);
    EXPECT_EQ(panel->highlighted(), 6) << "up from the first row wraps to the last";
    QTest::keyClick(field, Qt::Key_Down);
    EXPECT_EQ(panel->highlighted(), 0);
    QTest::keyClick(field, Qt::Key_Down);
    // The tool is read before Return is pressed, because running a tool closes the panel and the
    // row may not outlast that.
    const Tool second = panel->resultRows()[1]->tool();
    // Without a chosen file, Return would still ask but would run nothing.
    tray.chosen = {"/x/1.png"};
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_EQ(tray.asked.size(), 1u);
    ASSERT_TRUE(pumpUntil([&] { return tray.state.fakes.engine->runs() == 1; }));
    EXPECT_EQ(tray.state->current()->tool, second);
    tray.finish();

    panel->setQuery("zzz");
    EXPECT_TRUE(panel->resultRows().empty());
    QTest::keyClick(field, Qt::Key_Down);
    // With no rows, an arrow key leaves the highlight at 0 instead of moving it out of range.
    EXPECT_EQ(panel->highlighted(), 0);
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(panel->query(), "") << "the first Escape clears the field";
}

}  // namespace
}  // namespace quarrix
