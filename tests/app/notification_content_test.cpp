// What job notifications say and offer, from a job's progress and from its finished record.
#include "app/notification_content.h"

#include "app/app_texts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quarrix {

namespace {

// Builds Progress values and JobRecords by hand, passes them to NotificationContent, and compares
// the titles, bodies, subtitles, buttons and picture values that come back with literal text. No
// notifier or bus takes part, so a failure here points at the wording or the choice of buttons.
// The tests share nothing but a constant and two helpers and can run in any order. The defaults of
// progressOf describe an update of a running job with nothing waiting; a job's first notification
// needs isUpdate set to false.
Notifier::Progress progressOf(Tool tool, int done, int total, double fraction, bool paused = false, int waiting = 0,
                              bool isUpdate = true) {
    return {QUuid::createUuid(), tool, QStringLiteral("Holiday"), done, total, fraction, paused, waiting, isUpdate};
}

// The expected bodies spell this shortcut out again, so a change here has to be made in those
// literals too.
const QString shortcut = QStringLiteral("Ctrl+Alt+Super+Space");

// Keeps the order of the actions, so a comparison checks how the buttons are arranged as well as
// which exist. Titles are dropped and have to be checked separately.
QStringList buttonIds(const NotificationContent::Content& content) {
    QStringList ids;
    for (const auto& [id, title] : content.actions) ids << id;
    return ids;
}

}  // namespace

// The tool picks the noun and the total picks its number: Resize with 1 gives "1 image",
// CompressPDF with 3 gives "3 PDFs".
TEST(NotificationContent, FirstNotificationNamesTheFilesAndHowToControlTheJob) {
    const struct {
        Tool tool;
        int total;
        const char* body;
    } cases[] = {
        {Tool::Resize, 1, "1 image. Pause or stop it here, from the tray, or with Ctrl+Alt+Super+Space."},
        {Tool::ExtractText, 4, "4 files. Pause or stop it here, from the tray, or with Ctrl+Alt+Super+Space."},
        {Tool::Markdown, 2, "2 files. Pause or stop it here, from the tray, or with Ctrl+Alt+Super+Space."},
        {Tool::CompressPDF, 3, "3 PDFs. Pause or stop it here, from the tray, or with Ctrl+Alt+Super+Space."},
    };
    for (const auto& c : cases) {
        // The last argument, isUpdate = false, is what asks for the "Started" title; an update
        // with the same zero progress would show a percentage.
        const auto content =
            NotificationContent::progress(progressOf(c.tool, 0, c.total, 0, false, 0, false), true, shortcut);
        EXPECT_EQ(content.title, toQString(title(c.tool)) + QStringLiteral(" · Started"));
        EXPECT_EQ(content.body, QString::fromUtf8(c.body));
    }
    // Without buttons there is no "here"; without the shortcut held it is not offered.
    const struct {
        bool canAnswer;
        // An empty string stands for a shortcut that is not held, and the body then leaves out the
        // "or with" part.
        QString shortcut;
        const char* body;
    } places[] = {
        {false, shortcut, "20 images. Pause or stop it from the tray, or with Ctrl+Alt+Super+Space."},
        {true, {}, "20 images. Pause or stop it here or from the tray."},
        {false, {}, "20 images. Pause or stop it from the tray."},
    };
    for (const auto& c : places) {
        const auto content =
            NotificationContent::progress(progressOf(Tool::Rotate, 0, 20, 0, false, 0, false), c.canAnswer, c.shortcut);
        EXPECT_EQ(content.body, QString::fromUtf8(c.body));
    }
}

TEST(NotificationContent, UpdatesShowThePercentRoundedDownAndThePictureShowsTheSame) {
    // The rows cover the edges: 1.2 and -0.5 are held to 100% and 0%, and NaN counts as 0, which
    // needs its own row because every ordered comparison with NaN is false. 0.685 gives 68, where
    // rounding to nearest would give 69.
    const struct {
        double fraction;
        const char* title;
        double art;
    } cases[] = {{0.999, "Rotate & Flip · 99%", 0.99}, {1.2, "Rotate & Flip · 100%", 1},
                 {-0.5, "Rotate & Flip · 0%", 0}, {std::numeric_limits<double>::quiet_NaN(), "Rotate & Flip · 0%", 0},
                 {0.25, "Rotate & Flip · 25%", 0.25}, {0.5, "Rotate & Flip · 50%", 0.5}, {0.685, "Rotate & Flip · 68%", 0.68}};
    for (const auto& c : cases) {
        // 5 of 20 files done: the picture still follows the fraction the title shows.
        const auto content = NotificationContent::progress(progressOf(Tool::Rotate, 5, 20, c.fraction));
        EXPECT_EQ(content.title, QString::fromUtf8(c.title)) << c.fraction;
        EXPECT_EQ(content.body, "5 of 20 images done");
        EXPECT_DOUBLE_EQ(content.artProgress, c.art) << c.fraction;
        // Rounding the picture's value must give the number in the title. The 1e-9 guards the
        // floor against products that land just under a whole number, as 0.29 * 100 does in
        // doubles.
        EXPECT_EQ(std::round(content.artProgress * 100), std::floor(c.art * 100 + 1e-9)) << "badge = title";
    }
}

TEST(NotificationContent, PausedAndQueuedJobsChangeTitleSubtitleAndButtons) {
    const auto running = NotificationContent::progress(progressOf(Tool::Resize, 3, 10, 0.3));
    EXPECT_EQ(running.subtitle, "Image · Holiday");
    EXPECT_EQ(buttonIds(running), (QStringList{"pause", "stop"}));
    EXPECT_EQ(running.status, NotificationArt::Status::Running);

    // The waiting count of 2 adds both the subtitle's last part and the "cancelAll" button; being
    // paused swaps "pause" for "resume" in the same place.
    const auto paused = NotificationContent::progress(progressOf(Tool::Resize, 3, 10, 0.3, true, 2), true, shortcut);
    EXPECT_EQ(paused.title, "Resize · Paused");
    EXPECT_EQ(paused.body, "3 of 10 images done. Resume here, from the tray, or with Ctrl+Alt+Super+Space.");
    EXPECT_EQ(paused.subtitle, "Image · Holiday · 2 more waiting");
    EXPECT_EQ(buttonIds(paused), (QStringList{"resume", "stop", "cancelAll"}));
    EXPECT_EQ(paused.actions[2].second, "Cancel All");
    EXPECT_EQ(paused.status, NotificationArt::Status::Paused);
    // bodyText puts the subtitle in front of the body as a line of its own.
    EXPECT_EQ(NotificationContent::bodyText(paused), paused.subtitle + "\n" + paused.body);
}

TEST(NotificationContent, FinishedJobsSayHowTheyEndedAndOfferToShowTheOutputs) {
    JobRecord record;
    record.tool = Tool::Rotate;
    record.source = QStringLiteral("20 images");
    record.summary = QStringLiteral("20 done · 1.2s");
    const struct {
        // The last row sets both flags: a stopped job is reported as stopped even when some files
        // failed.
        bool failures, stopped;
        const char* title;
        NotificationArt::Status status;
    } cases[] = {{false, false, "Rotate & Flip · Done", NotificationArt::Status::Done},
                 {true, false, "Rotate & Flip · Finished with problems", NotificationArt::Status::Problem},
                 {true, true, "Rotate & Flip · Stopped", NotificationArt::Status::Stopped}};
    for (const auto& c : cases) {
        record.hadFailures = c.failures;
        record.wasStopped = c.stopped;
        // Filled again on each round, because the round before ended by clearing it.
        record.outputs = {"/out/a.png"};
        const auto content = NotificationContent::finished(record);
        EXPECT_EQ(content.title, QString::fromUtf8(c.title));
        EXPECT_EQ(content.status, c.status);
        EXPECT_EQ(content.subtitle, "Image · 20 images");
        EXPECT_EQ(content.body, "20 done · 1.2s");
        // "default" is the desktop convention for a click on the notification itself; "show" is
        // the visible button.
        EXPECT_EQ(buttonIds(content), (QStringList{"default", "show"}));
        EXPECT_EQ(content.actions[1].second, "Show in Files");
        // Nothing written: nothing to show.
        record.outputs.clear();
        EXPECT_TRUE(NotificationContent::finished(record).actions.isEmpty()) << c.title;
    }
}

// The match is exact, including case, so "Stop" is no control. "show" and "default" are real
// buttons too, but they reveal outputs and must not reach the job.
TEST(NotificationContent, OnlyTheFourControlsAreControls) {
    EXPECT_EQ(NotificationContent::controlOf("pause"), Notifier::Control::Pause);
    EXPECT_EQ(NotificationContent::controlOf("resume"), Notifier::Control::Resume);
    EXPECT_EQ(NotificationContent::controlOf("stop"), Notifier::Control::Stop);
    EXPECT_EQ(NotificationContent::controlOf("cancelAll"), Notifier::Control::CancelAll);
    for (const char* other : {"show", "default", "Stop", ""}) EXPECT_FALSE(NotificationContent::controlOf(other)) << other;
}

}  // namespace quarrix
