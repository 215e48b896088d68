// Notifications against a stand-in server on a private bus: one notification per key however
// fast the posts come, buttons mapped back to keys, what the server is told, and picture files
// deleted once no notification shows them.
#include "platform/notify/notification_center.h"

#include "support/fake_notification_server.h"
#include "support/qt_application.h"
#include "support/temp_folder.h"

#include <QSignalSpy>
#include <QUrl>

#include <gtest/gtest.h>

#include <filesystem>

namespace quarrix {

namespace {

// An empty image, the default, means the notification has no picture.
DesktopNotification note(const QString& key, const QString& summary, const QString& image = {}) {
    DesktopNotification notification;
    notification.key = key;
    notification.summary = summary;
    notification.imageFile = image;
    return notification;
}

// The file holds just the three letters png, not a real picture; the tests look only at its path
// and at whether it still exists.
QString picture(const testing::TempFolder& folder, const std::string& name) {
    return QString::fromStdString(folder.file(name, "png").string());
}

}  // namespace

// A picture belongs to the center once it is posted: the test follows three files through being
// replaced, being overtaken before they were sent, and being closed, and each must vanish at its
// own step and not earlier.
TEST(NotificationCenter, KeepsOneNotificationPerKeyAndDeletesPicturesNoLongerShown) {
    auto& world = testing::NotificationBus::shared();
    if (!world.ready) GTEST_SKIP() << "no dbus-daemon";
    // The bus and its server are shared between tests, so calls recorded earlier are dropped; the
    // counts and indices below rely on an empty list.
    world.server.calls.clear();
    testing::TempFolder folder;
    NotificationCenter center;
    center.start();

    // Three posts in a row: the first goes out at once, the second waits for its id and is
    // overtaken by the third, whose picture replaces the second's unseen.
    const QString first = picture(folder, "1.png"), second = picture(folder, "2.png"), third = picture(folder, "3.png");
    center.post(note("job-a", "Started", first));
    center.post(note("job-a", "25%", second));
    center.post(note("job-a", "50%", third));
    center.post(note("job-b", "Other", {}));
    // Four posts make three calls: Started, 50% and Other. The 25% post is never sent. The count
    // is checked again after settling, so that a late fourth call would be noticed.
    ASSERT_TRUE(testing::pumpUntil([&] { return world.server.calls.size() == 3; }));
    testing::settle();
    ASSERT_EQ(world.server.calls.size(), 3u);
    const auto& calls = world.server.calls;
    EXPECT_EQ(calls[0].summary, "Started");
    EXPECT_EQ(calls[0].replacesId, 0u);
    // Found by its text, not its place: job-b does not wait for job-a's id, so its call may come
    // before or after this one.
    const auto later = std::find_if(calls.begin(), calls.end(), [](const auto& call) { return call.summary == "50%"; });
    ASSERT_NE(later, calls.end());
    EXPECT_EQ(later->replacesId, calls[0].id) << "the update replaces the job's notification";
    EXPECT_FALSE(std::filesystem::exists(second.toStdString())) << "never shown, so deleted";
    EXPECT_FALSE(std::filesystem::exists(first.toStdString())) << "replaced, so deleted";
    ASSERT_TRUE(std::filesystem::exists(third.toStdString())) << "still on screen";

    // Buttons come back under the key; another id is not ours.
    QSignalSpy actions(&center, &NotificationCenter::actionInvoked);
    world.server.press(later->id, "pause");
    // Pressed before the wait, so that this press has its chance to arrive as well; one signal
    // after settling shows that the unknown id was dropped.
    world.server.press(999, "stop");
    ASSERT_TRUE(testing::pumpUntil([&] { return actions.size() >= 1; }));
    testing::settle();
    ASSERT_EQ(actions.size(), 1);
    EXPECT_EQ(actions[0][0].toString(), "job-a");
    EXPECT_EQ(actions[0][1].toString(), "pause");

    // Closed: its picture goes, and the next post under the key is a new notification.
    QSignalSpy closed(&center, &NotificationCenter::closed);
    world.server.close(later->id);
    ASSERT_TRUE(testing::pumpUntil([&] { return closed.size() == 1; }));
    EXPECT_FALSE(std::filesystem::exists(third.toStdString()));
    center.post(note("job-a", "Done"));
    ASSERT_TRUE(testing::pumpUntil([&] { return world.server.calls.size() == 4; }));
    // Zero asks for a new notification. The old id must be forgotten on closing, or this post
    // would try to replace one that is gone.
    EXPECT_EQ(world.server.calls.back().replacesId, 0u);
}

TEST(NotificationCenter, APressThatOvertakesTheServersAnswerStillReachesItsKey) {
    auto& world = testing::NotificationBus::shared();
    if (!world.ready) GTEST_SKIP() << "no dbus-daemon";
    world.server.calls.clear();
    NotificationCenter center;
    center.start();
    QSignalSpy actions(&center, &NotificationCenter::actionInvoked);
    // The press carries an id the center has not been told yet, so it can be tied to job-fast only
    // with the help of the answer that follows.
    world.server.pressBeforeAnswering = "stop";
    center.post(note("job-fast", "Started"));
    ASSERT_TRUE(testing::pumpUntil([&] { return actions.size() == 1; }));
    EXPECT_EQ(actions[0][0].toString(), "job-fast");
    EXPECT_EQ(actions[0][1].toString(), "stop");
}

TEST(NotificationCenter, TellsTheServerHowToShowItAndEscapesMarkup) {
    auto& world = testing::NotificationBus::shared();
    if (!world.ready) GTEST_SKIP() << "no dbus-daemon";
    world.server.calls.clear();
    // Set before start(), and the spy below is connected before it too, so that the one answer
    // describes this list and is not missed.
    world.server.capabilityNames = {"actions", "body", "body-markup"};
    testing::TempFolder folder;
    NotificationCenter center;
    QSignalSpy answered(&center, &NotificationCenter::capabilitiesChanged);
    center.start();
    ASSERT_TRUE(testing::pumpUntil([&] { return answered.size() == 1; }));
    EXPECT_TRUE(center.capabilities().actions);
    EXPECT_TRUE(center.capabilities().markup);
    EXPECT_FALSE(center.capabilities().images) << "no icon capability";

    DesktopNotification update = note("k", "Resize · 50%", picture(folder, "a b.png"));
    update.body = "Image · <b>Holiday</b> & more";
    update.actions = {{"pause", "Pause"}, {"stop", "Stop"}};
    update.passive = true;
    DesktopNotification done = note("k2", "Resize · Done");
    done.sound = DesktopNotification::Sound::Warning;
    center.post(update);
    center.post(done);
    ASSERT_TRUE(testing::pumpUntil([&] { return world.server.calls.size() == 2; }));
    const auto& first = world.server.calls[0];
    EXPECT_EQ(first.body, "Image · &lt;b&gt;Holiday&lt;/b&gt; &amp; more");
    // Buttons travel as one flat list, key then label, so two buttons make four strings in their
    // given order.
    EXPECT_EQ(first.actions, (QStringList{"pause", "Pause", "stop", "Stop"}));
    // A passive notification gets urgency 0, low, and is kept silent by the hint below.
    EXPECT_EQ(first.hints.value("urgency").toInt(), 0);
    EXPECT_EQ(first.hints.value("urgency").metaType(), QMetaType::fromType<uchar>()) << "a byte, as servers expect";
    EXPECT_TRUE(first.hints.value("suppress-sound").toBool());
    // The picture goes out as a file URL, not as a bare path, even though this server named no
    // icon capability.
    EXPECT_EQ(first.hints.value("image-path").toString(), QUrl::fromLocalFile(update.imageFile).toString());
    const auto& second = world.server.calls[1];
    // The warning sound does not raise the urgency: it stays at 1, normal.
    EXPECT_EQ(second.hints.value("urgency").toInt(), 1);
    EXPECT_EQ(second.hints.value("sound-name").toString(), "dialog-warning");
    // Without a picture the hint is left out altogether, not sent empty.
    EXPECT_FALSE(second.hints.contains("image-path"));
    // The server outlives this test, so the next one gets a list with pictures and without markup.
    world.server.capabilityNames = {"actions", "body", "icon-static"};
}

}  // namespace quarrix
