// Pictures of the tray panel and the activity pill, idle, running and paused, in a light and a
// dark theme, saved in the build folder (gallery/menubar/) for people to look at; and pixel
// probes on what a picture must get right.
#include "look/theme_center.h"
#include "menubar/notch_controller.h"
#include "menubar/notch_view.h"
#include "menubar/status_bar_controller.h"
#include "menubar/status_panel.h"
#include "support/app_fakes.h"

#include <QDir>
#include <gtest/gtest.h>

namespace quarrix {

using testing::FakeState;
using testing::pumpUntil;
using testing::settle;

namespace {

QString galleryFolder() {
    // The macro must be a string literal, since it is joined to the text beside it at compile
    // time. mkpath makes missing parent folders and does no harm if the folder is already there.
    const QString folder = QStringLiteral(QUARRIX_GALLERY_DIR "/menubar");
    QDir().mkpath(folder);
    return folder;
}

// The state is declared first and so destroyed last: both controllers are built on a reference to
// it and must go before it does.
struct Scene {
    FakeState state;
    std::unique_ptr<StatusBarController> tray;
    std::unique_ptr<NotchController> pill;

    Scene() {
        tray = std::make_unique<StatusBarController>(*state.state, *state.fakes.clock, StatusBarController::Actions{});
        NotchController::Environment environment;
        environment.clock = state.fakes.clock;
        // A made-up screen keeps the pictures independent of the machine. Its second rectangle
        // leaves out the top 32 of 1080 pixels, so 1048 remain.
        environment.screen = [] { return NotchScreen{QRect(0, 0, 1920, 1080), QRect(0, 32, 1920, 1048)}; };
        // Far from the pill at the top, so it opens only when save() sets hovering itself.
        environment.pointer = [] { return QPoint(0, 900); };
        pill = std::make_unique<NotchController>(*state.state, [] {}, environment);
        tray->togglePanel();
    }
    ~Scene() {
        // Every queued job ends, one after another, so the next scene starts idle.
        while (state->isRunning()) {
            // Noted before finishing, so the wait can tell the next job's start from the one just
            // ended. With two jobs queued, runs goes from 1 to 2, then nothing is running. If
            // neither happens in time, the loop gives up rather than hang.
            const int started = state.fakes.engine->runs();
            state.fakes.engine->finish();
            if (!pumpUntil([&] { return !state->isRunning() || state.fakes.engine->runs() > started; })) break;
        }
    }
    void running(bool paused) {
        state->runFromFinder(Tool::Compress, {"/photos/beach.png", "/photos/dune.png"}, std::nullopt);
        state->runFromFinder(Tool::MergePDFs, {"/docs/a.pdf"}, std::nullopt);
        // The second job waits behind the first, so exactly one run is expected here. Progress can
        // only be reported once the engine has started.
        pumpUntil([&] { return state.fakes.engine->runs() == 1; });
        state.fakes.engine->report(1, 2, 0.42);
        pumpUntil([&] { return state->currentDone() == 1; });
        // Paused after progress has arrived, so that the picture shows a job stopped partway.
        if (paused) state->pause();
        settle(30);
    }
    void save(const QString& name) {
        settle(30);
        auto* panel = tray->panel();
        panel->adjustSize();
        panel->grab().save(galleryFolder() + "/panel-" + name + ".png");
        // The cast is unchecked, so the pill's panel must really be a NotchView.
        auto* view = static_cast<NotchView*>(pill->panel());
        // Jumps to the end of any movement, so a picture never catches the pill halfway between
        // two shapes.
        view->finishAnimations();
        view->grab().save(galleryFolder() + "/pill-" + name + ".png");
        pill->model().setHovering(true);
        view->finishAnimations();
        view->grab().save(galleryFolder() + "/pill-" + name + "-expanded.png");
        // Put back so that a second save of the same scene starts from the closed pill, as the
        // paused scene needs for its "done" picture.
        pill->model().setHovering(false);
    }
};

TEST(MenubarGallery, PanelAndPillInTwoThemes) {
    for (const AppTheme theme : {AppTheme::Classic, AppTheme::Espresso}) {
        // Applied before any scene is made, so that the widgets are built in this theme.
        ThemeCenter::shared().apply(theme, AppAppearance::System);
        const QString prefix = QString::fromUtf8(rawValue(theme));
        {
            // Each scene has its own block, so its destructor ends the jobs and removes the
            // widgets before the next one is built.
            Scene scene;
            scene.save(prefix + "-idle");
        }
        {
            Scene scene;
            scene.running(false);
            scene.save(prefix + "-running");
            // The pill is black with the percentage drawn in white at the right wing.
            const QImage picture = scene.pill->panel()->grab().toImage();
            // black() is the black part of the colour in CMYK terms, where 255 is pure black.
            EXPECT_EQ(picture.pixelColor(picture.width() / 2, 20).black(), 255) << "the body between the wings is black";
        }
        {
            Scene scene;
            scene.running(true);
            scene.save(prefix + "-paused");
            scene.state.fakes.engine->finish();
            // The second job must start before it can be finished, so each finish is followed by a
            // wait for its effect.
            pumpUntil([&] { return scene.state.fakes.engine->runs() == 2; });
            scene.state.fakes.engine->finish();
            pumpUntil([&] { return !scene.state->isRunning(); });
            settle(30);
            scene.save(prefix + "-done");
        }
    }
    // The theme is shared by the whole process, so tests that run later find Classic again.
    ThemeCenter::shared().apply(AppTheme::Classic, AppAppearance::System);
}

}  // namespace
}  // namespace quarrix
