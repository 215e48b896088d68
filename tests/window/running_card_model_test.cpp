/*
 * Checks the texts and the bar of the card for a running job by filling in a RunningCardSnapshot
 * and reading the RunningCardModel made from it.
 */
#include "window/running_card_model.h"

#include <gtest/gtest.h>

namespace quarrix {
namespace {

TEST(RunningCardModel, ProgressTextCountsOnlyOnceTheTotalIsKnown) {
    // While the total is 0 the text stays "Starting…" even when paused; only the button changes.
    // The percentage is cut, not rounded, so 0.999 gives 99% and 100% appears only at full
    // progress.
    const struct {
        int done, total;
        double progress;
        bool paused;
        const char* text;
        const char* button;
    } cases[] = {
        {0, 0, 0, false, "Starting…", "Pause"},
        {0, 0, 0, true, "Starting…", "Resume"},
        {3, 10, 0.3, false, "3 of 10 · 30%", "Pause"},
        {3, 10, 0.3, true, "Paused · 3 of 10 · 30%", "Resume"},
        {9, 10, 0.999, false, "9 of 10 · 99%", "Pause"},
        {10, 10, 1.0, false, "10 of 10 · 100%", "Pause"},
    };
    for (const auto& example : cases) {
        RunningCardSnapshot snapshot;
        snapshot.tool = Tool::Grayscale;
        snapshot.done = example.done;
        snapshot.total = example.total;
        snapshot.progress = example.progress;
        snapshot.isPaused = example.paused;
        const auto model = RunningCardModel::make(snapshot);
        EXPECT_EQ(model.progressText.toStdString(), example.text);
        EXPECT_EQ(model.pauseTitle.toStdString(), example.button);
        EXPECT_EQ(model.title.toStdString(), "Black & White");
    }
}

TEST(RunningCardModel, WaitingJobsBringTheCountAndCancelAll) {
    RunningCardSnapshot snapshot;
    auto model = RunningCardModel::make(snapshot);
    EXPECT_TRUE(model.waitingText.isEmpty());
    EXPECT_FALSE(model.showsCancelAll);
    snapshot.waiting = 1;
    // A model is worked out once from its snapshot, so it is made again after each change.
    model = RunningCardModel::make(snapshot);
    EXPECT_EQ(model.waitingText.toStdString(), "1 waiting");
    EXPECT_TRUE(model.showsCancelAll);
    EXPECT_EQ(model.cancelAllHelp.toStdString(), "Stop this job and remove the 1 waiting");
}

TEST(RunningCardModel, BarNeverShrinksBelowItsMinimumNorLeavesTheTrack) {
    RunningCardSnapshot snapshot;
    // On a track of 400, no progress still gives a bar of 8 and half gives 200. A progress of 1.7
    // would be 680 and is held at 400.
    EXPECT_EQ(RunningCardModel::make(snapshot).barWidth(400), 8);
    snapshot.progress = 0.5;
    EXPECT_EQ(RunningCardModel::make(snapshot).barWidth(400), 200);
    snapshot.progress = 1.7;  // a runaway report still fills the track and no more
    EXPECT_EQ(RunningCardModel::make(snapshot).barWidth(400), 400);
}

}  // namespace
}  // namespace quarrix
