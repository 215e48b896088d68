// The activity pill's controller over a scripted job engine, a fake clock, a fake pointer and a
// fake screen: when the pill shows, shows the finished job, expands and hides.
#include "menubar/notch_controller.h"

#include "look/surface.h"
#include "menubar/notch_view.h"

#include "support/app_fakes.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace quarrix {

using namespace std::chrono_literals;
using testing::FakeState;
using testing::pumpUntil;

namespace {

// A 1920-wide screen under a 32-high top bar; the pill hangs at y 32, centred on x 960.
struct Pill {
    FakeState state;
    QPoint pointer{0, 600};
    std::optional<NotchScreen> screen = NotchScreen{QRect(0, 0, 1920, 1080), QRect(0, 32, 1920, 1048)};
    std::unique_ptr<NotchController> controller;

    explicit Pill(ToolOptions options = {}) : state(options) {
        NotchController::Environment environment;
        environment.clock = state.fakes.clock;
        environment.screen = [this] { return screen; };
        environment.pointer = [this] { return pointer; };
        controller = std::make_unique<NotchController>(*state.state, [] {}, environment);
    }
    NotchPhase::Kind phase() { return controller->model().phase().kind; }
    bool onScreen() { return controller->panel()->isVisible(); }
    // The window once the pill has grown or shrunk to its shape.
    QRect window() {
        static_cast<NotchView*>(controller->panel())->finishAnimations();
        return controller->panel()->geometry();
    }
    void advance(std::chrono::milliseconds step) { state.fakes.clock->advance(step); }

    void start(Tool tool = Tool::Rotate) {
        const int runs = state.fakes.engine->runs();
        state->runFromFinder(tool, {"/a/1.png"}, std::nullopt);
        ASSERT_TRUE(pumpUntil([&] { return state.fakes.engine->runs() == runs + 1; }));
    }
    void finish() {
        state.fakes.engine->finish();
        ASSERT_TRUE(pumpUntil([&] { return !state->isRunning(); }));
    }
};

using Kind = NotchPhase::Kind;

TEST(NotchController, ShowsTheJobThenItsRecordThenHides) {
    Pill pill;
    EXPECT_EQ(pill.phase(), Kind::Hidden);
    EXPECT_FALSE(pill.onScreen());

    pill.start();
    EXPECT_EQ(pill.phase(), Kind::Active);
    EXPECT_TRUE(pill.onScreen());
    EXPECT_TRUE(pill.controller->isTracking());
    // The window is the compact shape (140 × 32 and its top corners) and nothing more, below the
    // bar, centred.
    EXPECT_EQ(pill.window(), QRect(960 - 78, 32, 156, 32));
    EXPECT_EQ(pill.controller->model().notchWidth(), 0);
    EXPECT_EQ(pill.controller->model().notchHeight(), 32);

    pill.finish();
    ASSERT_EQ(pill.phase(), Kind::Done);
    EXPECT_EQ(pill.controller->model().phase().finished, pill.state->history().front().id);
    ASSERT_TRUE(pill.controller->model().finished());

    pill.advance(2799ms);
    EXPECT_EQ(pill.phase(), Kind::Done);
    pill.advance(1ms);
    EXPECT_EQ(pill.phase(), Kind::Hidden);
    EXPECT_TRUE(pill.onScreen()) << "the shape fades before the window goes";
    pill.advance(500ms);
    EXPECT_FALSE(pill.onScreen());
    EXPECT_FALSE(pill.controller->isTracking());
}

TEST(NotchController, TheNextJobCancelsThePendingHide) {
    Pill pill;
    pill.start();
    pill.finish();
    ASSERT_EQ(pill.phase(), Kind::Done);
    pill.advance(1000ms);
    pill.start(Tool::Grayscale);
    EXPECT_EQ(pill.phase(), Kind::Active);
    EXPECT_FALSE(pill.controller->model().finished());
    pill.advance(5000ms);
    EXPECT_EQ(pill.phase(), Kind::Active) << "the first job's hide no longer falls due";
    EXPECT_TRUE(pill.onScreen());
}

TEST(NotchController, AJobDuringTheFadeKeepsTheWindow) {
    Pill pill;
    pill.start();
    pill.finish();
    pill.advance(2800ms);
    ASSERT_EQ(pill.phase(), Kind::Hidden);
    pill.screen->geometry.setRect(0, 0, 1000, 800);  // would move the pill if it were placed again
    pill.start();
    pill.advance(600ms);
    EXPECT_EQ(pill.phase(), Kind::Active);
    EXPECT_TRUE(pill.onScreen());
    EXPECT_EQ(pill.window().x(), 960 - 78) << "kept where it was";
}

TEST(NotchController, TheOptionHidesAndShowsThePill) {
    ToolOptions off;
    off.showNotchActivity = false;
    Pill pill(off);
    pill.start();
    EXPECT_EQ(pill.phase(), Kind::Hidden);
    EXPECT_FALSE(pill.onScreen());

    pill.state->updateOptions([](ToolOptions& options) { options.showNotchActivity = true; });
    EXPECT_EQ(pill.phase(), Kind::Active);
    pill.state->updateOptions([](ToolOptions& options) { options.showNotchActivity = false; });
    EXPECT_EQ(pill.phase(), Kind::Hidden);
    pill.advance(500ms);
    EXPECT_FALSE(pill.onScreen());
}

// The pointer expands the pill, the hide waits while it rests there and falls due at the first
// retry after it has been away for more than a quarter second.
TEST(NotchController, HoverExpandsAndPostponesTheHide) {
    Pill pill;
    pill.start();
    auto& model = pill.controller->model();
    // Compact 140 × 32 hanging at y 32: the hit area is x 886…1034, y 32…68.
    EXPECT_EQ(pill.controller->hitRect(), QRectF(960 - 70 - 4, 32, 148, 36));
    pill.pointer = {960, 50};
    pill.controller->trackMouse();
    EXPECT_TRUE(model.hovering());
    EXPECT_EQ(pill.controller->hitRect(), QRectF(960 - 215 - 14, 32, 458, 112 + 14));
    // The window grows with the card about the same middle, with room for the card's shadow
    // only where a compositor shows it.
    auto* view = static_cast<NotchView*>(pill.controller->panel());
    view->finishAnimations();
    const bool translucent = SurfaceEnvironment::of(view).translucencyAvailable;
    const QSize expanded = NotchView::windowSize(model.expandedSize(), true, translucent);
    EXPECT_EQ(expanded, translucent ? QSize(430 + 28 + 28, 112 + 22) : QSize(430 + 28, 112));
    EXPECT_EQ(view->geometry(), QRect(960 - expanded.width() / 2, 32, expanded.width(), expanded.height()));

    pill.finish();
    pill.advance(2800ms);
    EXPECT_EQ(pill.phase(), Kind::Done) << "hovered: postponed";
    pill.pointer = {100, 600};
    pill.controller->trackMouse();
    EXPECT_TRUE(model.hovering()) << "a grace period after leaving";
    pill.advance(200ms);
    pill.controller->trackMouse();
    EXPECT_TRUE(model.hovering());
    pill.advance(100ms);
    pill.controller->trackMouse();
    EXPECT_FALSE(model.hovering());
    pill.advance(699ms);
    EXPECT_EQ(pill.phase(), Kind::Done);
    pill.advance(1ms);
    EXPECT_EQ(pill.phase(), Kind::Hidden) << "at the retry one second after the first";
}

// Clicks beside the pill always reach what lies beneath; on the pill only while the pointer
// rests on it, and then every button of the grown card takes them, but not the window's corners
// outside the shape.
TEST(NotchController, TakesClicksOnItsShapeOnlyWhileThePointerRestsOnIt) {
    Pill pill;
    pill.start();
    auto* view = static_cast<NotchView*>(pill.controller->panel());
    view->finishAnimations();
    EXPECT_TRUE(view->inputRegion().isEmpty()) << "compact, not hovered";

    pill.pointer = {960, 50};
    pill.controller->trackMouse();
    view->finishAnimations();
    const QRegion region = view->inputRegion();
    const auto buttons = view->buttonRects();
    ASSERT_EQ(buttons.size(), 3u);  // pause, stop, open the window
    for (const QRectF& button : buttons)
        EXPECT_TRUE(QRegion(button.toAlignedRect()).subtracted(region).isEmpty()) << "button at x " << button.x();
    EXPECT_FALSE(region.contains(QPoint(1, view->height() - 2))) << "the rounded corner is not the pill";

    pill.pointer = {100, 600};
    pill.controller->trackMouse();
    pill.advance(300ms);
    pill.controller->trackMouse();
    EXPECT_TRUE(view->inputRegion().isEmpty()) << "the pointer has left";
}

TEST(NotchController, PlacesOnTheScreenAndKeepsPlaceWithoutOne) {
    Pill pill;
    pill.screen = NotchScreen{QRect(1920, 0, 2560, 1440), QRect(1920, 0, 2560, 1440)};  // an auto-hidden bar
    pill.controller->place();
    EXPECT_EQ(pill.controller->model().notchHeight(), 24);
    // Hidden, the pill is a sliver at the top of the screen, centred on it.
    const auto hangsAtTheTopCentre = [&] {
        const QRect window = pill.window();
        EXPECT_NEAR(window.x() + window.width() / 2.0, 1920 + 1280, 1);
        EXPECT_EQ(window.top(), 0);
        EXPECT_EQ(window.height(), 24);
    };
    hangsAtTheTopCentre();
    pill.screen.reset();
    pill.controller->place();
    hangsAtTheTopCentre();
    pill.start();
    pill.controller->trackMouse();  // no screen: nothing happens
    EXPECT_FALSE(pill.controller->model().hovering());
}

}  // namespace
}  // namespace quarrix
