// A quit while a background job runs, against a stand-in notification server that keeps its
// clients waiting: the stopped job's outcome still reaches the server before the program leaves,
// and no progress notification with buttons stays behind for a job that is gone.
#include "app/quit_sequence.h"

#include "app/notifier.h"
#include "look/alert.h"
#include "look/theme_center.h"
#include "support/app_fakes.h"
#include "support/fake_notification_server.h"
#include "support/scoped_environment.h"
#include "support/temp_folder.h"
#include "support/widget_application.h"

#include <QAbstractButton>
#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

namespace quarrix {

namespace {

using testing::FakeNotificationServer;

struct SlowServerWorld {
    testing::NotificationBus& world = testing::NotificationBus::shared();
    testing::TempFolder runtime;
    testing::ScopedEnvironment folder{"XDG_RUNTIME_DIR", runtime.path().string()};
    testing::Fakes fakes;
    std::unique_ptr<AppState> state;
    std::size_t firstCall = world.server.calls.size();

    SlowServerWorld() {
        AppServices services = fakes.services();
        services.notifier = std::make_unique<DesktopNotifier>(std::make_unique<testing::FakeRevealer>());
        state = std::make_unique<AppState>(std::move(services));
    }
    ~SlowServerWorld() {
        world.server.answerDelayMs = 0;
        if (state->isRunning()) fakes.engine->finish();
    }
    FakeNotificationServer& server() { return world.server; }
    std::size_t calls() const { return world.server.calls.size() - firstCall; }

    // A background job of three videos, two done, its progress notification shown and one
    // update sent that the server has not answered yet.
    uint jobTwoThirdsDone(int updateDelayMs) {
        state->runFromFinder(Tool::CompressVideo, {"/in/a.mp4", "/in/b.mp4", "/in/c.mp4"}, std::nullopt);
        EXPECT_TRUE(testing::pumpUntil([&] { return fakes.engine->runs() == 1; }));
        fakes.clock->advance(AppState::firstNotificationDelay);
        EXPECT_TRUE(testing::pumpUntil([&] { return calls() == 1; }));
        testing::settle(100);  // its answer is in: the notification has an id
        const uint id = server().calls[firstCall].id;
        server().answerDelayMs = updateDelayMs;
        fakes.engine->report(2, 3, 2.0 / 3);
        EXPECT_TRUE(testing::pumpUntil([&] { return calls() == 2; }));
        return id;
    }

    void quitAndWait() {
        bool left = false;
        QuitSequence quit(*state, [&] { left = true; });
        quit.start();
        fakes.engine->finish();  // the engine notices the stop
        ASSERT_TRUE(testing::pumpUntil([&] { return left; }));
    }
};


bool hasButtons(const FakeNotificationServer::Call& call) { return !call.actions.isEmpty(); }

}  // namespace

TEST(QuitSequence, TheStoppedJobsOutcomeReachesASlowServerBeforeTheProgramLeaves) {
    SlowServerWorld world;
    if (!world.world.ready) GTEST_SKIP() << "no dbus-daemon";
    const uint id = world.jobTwoThirdsDone(700);
    EXPECT_EQ(world.server().calls.back().summary, "Compress Video · 66%");

    world.quitAndWait();
    ASSERT_EQ(world.calls(), 3u);
    const auto& outcome = world.server().calls.back();
    EXPECT_EQ(outcome.summary, "Compress Video · Stopped");
    EXPECT_EQ(outcome.replacesId, id) << "the outcome replaces the progress notification";
    EXPECT_FALSE(hasButtons(outcome) && outcome.actions.contains("stop"));
    EXPECT_FALSE(world.state->isRunning());
}

TEST(QuitSequence, PastItsBoundTheQuitStillReplacesTheProgressWithTheOutcome) {
    SlowServerWorld world;
    if (!world.world.ready) GTEST_SKIP() << "no dbus-daemon";
    // The update is answered long after the quit gives up waiting.
    const uint id = world.jobTwoThirdsDone(60000);

    world.quitAndWait();
    // The server takes a client's calls in order: the outcome, sent under the id it already
    // gave, comes after the update and replaces it.
    ASSERT_TRUE(testing::pumpUntil([&] { return world.calls() == 3; }));
    const auto& outcome = world.server().calls.back();
    EXPECT_EQ(outcome.summary, "Compress Video · Stopped");
    EXPECT_EQ(outcome.replacesId, id);
    EXPECT_FALSE(outcome.actions.contains("pause"));
}

// The question names the running tool and the waiting jobs, in the program's own look; Return
// takes the default "Stop and Quit", Escape takes nothing.
TEST(QuitSequence, TheQuestionNamesTheJobAndDefaultsToStopAndQuit) {
    testing::ensureWidgetApplication();
    testing::FakeState state;
    state->runFromFinder(Tool::CompressVideo, {"/in/a.mp4"}, std::nullopt);
    state->runFromFinder(Tool::Resize, {"/in/b.png"}, std::nullopt);
    state->runFromFinder(Tool::Rotate, {"/in/c.png"}, std::nullopt);
    ASSERT_TRUE(testing::pumpUntil([&] { return state.fakes.engine->runs() == 1; }));

    const auto alert = QuitSequence::question(*state.state, nullptr);
    EXPECT_EQ(alert->message(), "Stop Compress Video and quit?");
    EXPECT_TRUE(alert->details().endsWith(". The 2 waiting jobs are cancelled.")) << alert->details().toStdString();
    EXPECT_EQ(alert->button(0)->text(), "Stop and Quit");
    EXPECT_EQ(alert->button(1)->text(), "Cancel");
    alert->show();
    QDir().mkpath(QUARRIX_GALLERY_DIR);
    for (const auto& [theme, name] : {std::pair{AppTheme::Classic, "classic"}, std::pair{AppTheme::Espresso, "espresso"}}) {
        ThemeCenter::shared().apply(theme, AppAppearance::Light);
        testing::settle(80);
        alert->grab().save(QStringLiteral(QUARRIX_GALLERY_DIR "/quit-alert-%1.png").arg(name));
    }
    ThemeCenter::shared().apply(AppTheme::Classic, AppAppearance::System);
    QTest::keyClick(alert.get(), Qt::Key_Return);
    EXPECT_EQ(alert->chosen(), 0);

    const auto again = QuitSequence::question(*state.state, nullptr);
    again->show();
    QTest::keyClick(again.get(), Qt::Key_Escape);
    EXPECT_EQ(again->chosen(), -1) << "Escape quits nothing";
    EXPECT_FALSE(again->isVisible());
    state->cancelAll();
}

}  // namespace quarrix
