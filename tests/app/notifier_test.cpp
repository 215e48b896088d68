// Job notifications end to end against a stand-in notification server on a private bus: a job's
// progress and outcome share one notification, its buttons reach the control handler, and the
// reveal button shows at most 300 outputs.
#include "app/notifier.h"

#include "support/app_fakes.h"
#include "support/fake_notification_server.h"
#include "support/qt_application.h"
#include "support/scoped_environment.h"
#include "support/temp_folder.h"

#include <QFile>
#include <QImage>
#include <QUrl>

#include <gtest/gtest.h>

namespace quarrix {

namespace {

using testing::FakeNotificationServer;

// Takes one DesktopNotifier through a job's start, its paused update and its outcome, then through
// the outcome of a second, stopped job. What the notifier sends is read back from the server's
// list of calls; button presses travel the other way and end in the control handler or the fake
// revealer. Both directions are asynchronous, so a step waits for its call or signal before
// checking it. The checks index calls by number, so adding or moving a notification shifts those
// after it.
QString imageOf(const FakeNotificationServer::Call& call) {
    return QUrl(call.hints.value("image-path").toString()).toLocalFile();
}

}  // namespace

TEST(DesktopNotifier, OneNotificationPerJobWhoseButtonsControlTheJobAndRevealItsOutputs) {
    auto& world = testing::NotificationBus::shared();
    if (!world.ready) GTEST_SKIP() << "no dbus-daemon";
    testing::TempFolder runtime;
    // Has to be set before the notifier is built, so that its pictures go into the temporary
    // folder and the leftover file planted there is one it can find.
    testing::ScopedEnvironment folder("XDG_RUNTIME_DIR", runtime.path().string());
    runtime.file("quarrix/notifications/LEFT-BY-AN-EARLIER-RUN.png", "png");

    auto revealer = std::make_unique<testing::FakeRevealer>();
    // Taken before the pointer is moved into the notifier, which owns the revealer from then on;
    // the reference is good only while the notifier lives.
    testing::FakeRevealer& revealed = *revealer;
    DesktopNotifier notifier(std::move(revealer));
    std::vector<std::pair<QUuid, Notifier::Control>> controls;
    notifier.setControlHandler([&](const QUuid& job, Notifier::Control control) { controls.emplace_back(job, control); });
    notifier.requestPermissionIfNeeded();
    EXPECT_FALSE(std::filesystem::exists(runtime / "quarrix/notifications/LEFT-BY-AN-EARLIER-RUN.png"));
    testing::settle();

    const QUuid job = QUuid::createUuid();
    notifier.jobProgress({job, Tool::Rotate, "20 images", 0, 20, 0, false, 0, false});
    ASSERT_TRUE(testing::pumpUntil([&] { return world.server.calls.size() == 1; }));
    // A copy, so that later notifications added to calls cannot disturb it.
    const auto started = world.server.calls[0];
    EXPECT_EQ(started.summary, "Rotate & Flip · Started");
    // The list is flat and alternates identifier and title, so two buttons make four strings.
    EXPECT_EQ(started.actions, (QStringList{"pause", "Pause", "stop", "Stop"}));
    // By the notification standard, a resident notification stays up after one of its buttons is
    // pressed, so it can still be updated after Pause.
    EXPECT_TRUE(started.hints.value("resident").toBool());
    const QString firstPicture = imageOf(started);
    EXPECT_TRUE(firstPicture.startsWith(QString::fromStdString((runtime / "quarrix/notifications/").string())));
    // An unreadable file would load as a null image with size 0 by 0, so this also shows that the
    // picture was written and can be decoded.
    EXPECT_TRUE(QImage(firstPicture).size() == QSize(600, 600));

    world.server.press(started.id, "pause");
    ASSERT_TRUE(testing::pumpUntil([&] { return !controls.empty(); }));
    // The press carried only the server's number for the notification; the notifier has to turn it
    // back into the job's own id.
    EXPECT_EQ(controls[0], std::make_pair(job, Notifier::Control::Pause));

    notifier.jobProgress({job, Tool::Rotate, "20 images", 5, 20, 0.25, true, 0, true});
    ASSERT_TRUE(testing::pumpUntil([&] { return world.server.calls.size() == 2; }));
    EXPECT_EQ(world.server.calls[1].replacesId, started.id);
    EXPECT_EQ(world.server.calls[1].actions, (QStringList{"resume", "Resume", "stop", "Stop"}));
    // Polled, because the old picture may still exist at the moment the second call arrives.
    EXPECT_TRUE(testing::pumpUntil([&] { return !QFile::exists(firstPicture); })) << "the replaced picture is deleted";

    JobRecord record;
    // The record's id differs from the job's. The first argument of jobFinished is what ties the
    // outcome to the progress notification.
    record.id = QUuid::createUuid();
    record.tool = Tool::Rotate;
    record.source = "20 images";
    record.summary = "20 done";
    // More than the limit of 300, with the index in each name, so the last revealed name shows
    // that the first 300 were kept in order. The files need not exist.
    for (int index = 0; index < 450; ++index) record.outputs.push_back("/out/" + std::to_string(index) + ".png");
    notifier.jobFinished(job, record);
    ASSERT_TRUE(testing::pumpUntil([&] { return world.server.calls.size() == 3; }));
    const auto done = world.server.calls[2];
    EXPECT_EQ(done.replacesId, started.id) << "the outcome replaces the progress";
    EXPECT_EQ(done.summary, "Rotate & Flip · Done");
    EXPECT_EQ(done.hints.value("sound-name").toString(), "complete");

    // A late Stop still names the job (the state ignores it); a plain click reveals 300 outputs.
    world.server.press(done.id, "stop");
    world.server.press(done.id, "default");
    ASSERT_TRUE(testing::pumpUntil([&] { return !revealed.revealed.empty(); }));
    // Leaves time for a surplus control or a second reveal to show up before the exact counts are
    // checked.
    testing::settle();
    ASSERT_EQ(controls.size(), 2u);
    EXPECT_EQ(controls[1], std::make_pair(job, Notifier::Control::Stop));
    ASSERT_EQ(revealed.revealed.size(), 1u);
    ASSERT_EQ(revealed.revealed[0].size(), 300u);
    EXPECT_EQ(revealed.revealed[0].back(), "/out/299.png");

    // The server's signals arrive in the order sent: once "show" has revealed, "unknown" before
    // it has been handled too, and did nothing.
    world.server.press(done.id, "unknown");
    world.server.press(done.id, "show");
    ASSERT_TRUE(testing::pumpUntil([&] { return revealed.revealed.size() == 2; }));
    EXPECT_EQ(controls.size(), 2u);

    // A job stopped before it wrote anything: no chime and nothing to show.
    JobRecord stopped = record;
    stopped.id = QUuid::createUuid();
    stopped.outputs.clear();
    stopped.wasStopped = true;
    // No progress was ever sent for this id, so the outcome has to be posted with no earlier
    // notification to replace.
    notifier.jobFinished(QUuid::createUuid(), stopped);
    ASSERT_TRUE(testing::pumpUntil([&] { return world.server.calls.size() == 4; }));
    const auto stop = world.server.calls[3];
    EXPECT_EQ(stop.summary, "Rotate & Flip · Stopped");
    EXPECT_TRUE(stop.actions.isEmpty());
    EXPECT_FALSE(stop.hints.contains("sound-name"));
    EXPECT_TRUE(stop.hints.value("suppress-sound").toBool());
}

}  // namespace quarrix
