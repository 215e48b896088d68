// The job queue over a scripted engine: requests, the running, paused and stopping states, the
// progress bridge, notifications, the end of a job and the order watchers can rely on.
#include "app/app_state.h"

#include "app/observe.h"
#include "support/app_fakes.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

namespace quarrix {

using testing::FakeState;
using testing::pumpUntil;

namespace {

// Queues a job from outside the window and waits until the engine runs it.
void startOutsideJob(FakeState& state, Tool tool, Paths files, int runsBefore) {
    // `runsBefore` is how many runs the engine has had so far: 0 on a fresh state, 1 after one
    // job. Passing the wrong count makes the first wait fail.
    state->runFromFinder(tool, files, std::nullopt);
    ASSERT_TRUE(pumpUntil([&] { return state.fakes.engine->runs() == runsBefore + 1; }));
    // A failed ASSERT leaves this helper but not the test that called it, so the first failure
    // reported is the one to look at.
    ASSERT_TRUE(pumpUntil([&] { return state->currentTotal() == static_cast<int>(files.size()); }));
}

void finishAndWait(FakeState& state, std::optional<ItemResults> results = std::nullopt) {
    // Counted before the engine is told to finish; afterwards the new record might already be
    // included and the wait would not see it grow.
    const std::size_t records = state->history().size();
    state.fakes.engine->finish(std::move(results));
    // The history holds at most eight records. At eight its size can no longer grow, so the second
    // condition lets the wait end, without proving that a new record arrived.
    ASSERT_TRUE(pumpUntil([&] { return state->history().size() > records || state->history().size() == 8; }));
}

}  // namespace

// Follows two jobs through one queue. The first is paused, resumed and stopped with the second
// waiting behind it, and the second then has to start by itself and finish normally.
TEST(JobQueue, RunsThroughRunningPausedStoppingAndTheNextJob) {
    FakeState state;
    const Paths first{"/a/1.png", "/a/2.png", "/a/3.png"};
    state->runFromFinder(Tool::Rotate, first, std::nullopt);
    EXPECT_TRUE(state->isRunning()) << "an idle queue starts the job at once";
    EXPECT_TRUE(state->queue().empty());
    EXPECT_EQ(state->status(), "Looking for images…");
    // Collecting the files does not finish within runFromFinder, so the status first says it is
    // looking, and the count "0 of 3" can be checked once the engine has its run.
    ASSERT_TRUE(pumpUntil([&] { return state.fakes.engine->runs() == 1; }));
    EXPECT_EQ(state->status(), "Rotate & Flip: 0 of 3");
    EXPECT_EQ(state->currentTotal(), 3);

    state->runFromFinder(Tool::Grayscale, {"/b/1.png"}, std::nullopt);
    ASSERT_EQ(state->queue().size(), 1u) << "a second request waits";

    state->pause();
    EXPECT_TRUE(state->isPaused());
    EXPECT_EQ(state->status(), "Paused · Rotate & Flip: 0 of 3");
    // The count and the status part ways here: currentDone moves to 1 while the paused text keeps
    // 0 of 3. Resuming below rebuilds the text from the current count, hence 1 of 3.
    state.fakes.engine->report(1, 3, 0.34);
    ASSERT_TRUE(pumpUntil([&] { return state->currentDone() == 1; }));
    EXPECT_EQ(state->status(), "Paused · Rotate & Flip: 0 of 3") << "reports keep counting but the status says paused";
    state->togglePause();
    EXPECT_FALSE(state->isPaused());
    EXPECT_EQ(state->status(), "Rotate & Flip: 1 of 3");

    state->stop();
    EXPECT_EQ(state->status(), "Stopping…");
    // Stopping cancels the run but does not end the job. It stays current until the engine
    // finishes, which is why reports can still arrive and finishAndWait is still needed.
    EXPECT_TRUE(state.fakes.engine->lastRunWasCancelled());
    state.fakes.engine->report(2, 3, 0.67);
    ASSERT_TRUE(pumpUntil([&] { return state->currentDone() == 2; }));
    EXPECT_EQ(state->status(), "Stopping…") << "files cut short still report; the status keeps saying stopping";
    EXPECT_EQ(state->queue().size(), 1u) << "a stop leaves the waiting jobs";

    finishAndWait(state);
    ASSERT_EQ(state->history().size(), 1u);
    EXPECT_TRUE(state->history().front().wasStopped);
    EXPECT_EQ(state->history().front().headline(), "Rotate & Flip stopped");
    // No call asks for this: the end of the first job takes the second off the queue.
    EXPECT_TRUE(state->isRunning()) << "the waiting job starts";
    EXPECT_EQ(state->current()->tool, Tool::Grayscale);
    EXPECT_TRUE(state->queue().empty());

    ASSERT_TRUE(pumpUntil([&] { return state.fakes.engine->runs() == 2; }));
    // If the two jobs shared one control, the stop above would cancel this run as well.
    EXPECT_FALSE(state.fakes.engine->lastRunWasCancelled()) << "every job has its own control";
    finishAndWait(state);
    EXPECT_FALSE(state->isRunning());
    EXPECT_FALSE(state->current().has_value());
    EXPECT_EQ(state->progress(), 1.0);
    // The first eight characters are compared, up to and including the dot; what follows it is
    // left open here.
    EXPECT_EQ(state->status().left(8), "1 done ·");
    EXPECT_EQ(state->history().front().headline(), "Black & White finished");
}

TEST(JobQueue, WatchersSeeTheRecordBeforeIdleAndTheQueueEmptiedBeforeRunning) {
    FakeState state;
    AppState& app = *state.state;
    std::vector<std::string> seen;
    // The handler runs inside the signal, so it records what a watcher would find at that very
    // moment, not the state after things have settled.
    QObject::connect(&app, &AppState::isRunningChanged, &app, [&](bool running) {
        seen.push_back(std::string(running ? "running" : "idle") + " history " + std::to_string(app.history().size()) +
                       " queue " + std::to_string(app.queue().size()));
    });
    state->runFromFinder(Tool::Rotate, {"/a.png"}, std::nullopt);
    state->runFromFinder(Tool::Rotate, {"/b.png"}, std::nullopt);
    ASSERT_TRUE(pumpUntil([&] { return state.fakes.engine->runs() == 1; }));
    finishAndWait(state);
    ASSERT_TRUE(pumpUntil([&] { return state.fakes.engine->runs() == 2; }));
    finishAndWait(state);
    // Even with a job waiting, the state goes idle in between. At the first idle the record is
    // already there (history 1) and the second job is still queued (queue 1); at the next running
    // the queue is already empty. Changing the order of these updates shows up as other numbers
    // here.
    EXPECT_EQ(seen, (std::vector<std::string>{"running history 0 queue 0", "idle history 1 queue 1",
                                              "running history 1 queue 0", "idle history 2 queue 0"}));
}

TEST(JobQueue, CancelAllNamesHowManyWaitingJobsItDropped) {
    struct Case {
        int waiting;
        const char* status;
    };
    // Zero, one and two cover the three forms of the text: no addition, the singular "job" and the
    // plural "jobs".
    const Case cases[] = {{0, "Stopping…"}, {1, "Stopping… · 1 waiting job cancelled"}, {2, "Stopping… · 2 waiting jobs cancelled"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.waiting);
        FakeState state;
        state->runFromFinder(Tool::Rotate, {"/a.png"}, std::nullopt);
        // The request before the loop occupies the engine, so the ones made here wait, and
        // `waiting` is exactly the number cancelAll has to drop.
        for (int i = 0; i < c.waiting; ++i) state->runFromFinder(Tool::Rotate, {"/b.png"}, std::nullopt);
        ASSERT_TRUE(pumpUntil([&] { return state.fakes.engine->runs() == 1; }));
        state->cancelAll();
        EXPECT_EQ(state->status().toStdString(), c.status);
        EXPECT_TRUE(state->queue().empty());
        finishAndWait(state);
        EXPECT_FALSE(state->isRunning());
        // Still one run after the job has ended: the dropped jobs did not reach the engine.
        EXPECT_EQ(state.fakes.engine->runs(), 1);
    }
    FakeState idle;
    idle->cancelAll();
    EXPECT_EQ(idle->status(), "Stopping…") << "with nothing running only the status changes";
    // Pausing needs a running job; without one the paused state stays off, so it cannot carry over
    // to the next job.
    idle->pause();
    EXPECT_FALSE(idle->isPaused());
}

TEST(JobQueue, ProgressNeverGoesBackAndRefreshesTheNotificationAtNewQuarters) {
    FakeState state;
    auto& notifier = *state.fakes.notifier;
    startOutsideJob(state, Tool::Rotate, {"/a.png", "/b.png", "/c.png", "/d.png"}, 0);
    // The fake clock stops 1 ms short of the mark and then steps onto it, which pins the delay to
    // exactly 2000 ms.
    state.fakes.clock->advance(std::chrono::milliseconds(1999));
    EXPECT_TRUE(notifier.progressPosts.empty());
    state.fakes.clock->advance(std::chrono::milliseconds(1));
    ASSERT_EQ(notifier.progressPosts.size(), 1u) << "the first notification comes after 2 s";
    EXPECT_FALSE(notifier.progressPosts[0].isUpdate);
    EXPECT_EQ(notifier.progressPosts[0].total, 4);
    EXPECT_EQ(notifier.progressPosts[0].source, "4 items");

    struct Step {
        int done;
        double fraction;
        double progress;
        int done_shown;
        std::size_t posts;
    };
    // Each step gives the report and then the expected progress, count and number of posts. 0.3
    // passes the first quarter and makes post 2; 0 done at 0.2 goes backwards and changes nothing;
    // 0.55 passes the half and makes post 3; 0.56 lies in the same quarter; 1.0 moves the progress
    // but posts nothing, as the outcome follows.
    const Step steps[] = {{1, 0.3, 0.3, 1, 2}, {0, 0.2, 0.3, 1, 2}, {2, 0.55, 0.55, 2, 3}, {2, 0.56, 0.56, 2, 3}, {4, 1.0, 1.0, 4, 3}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.fraction);
        state.fakes.engine->report(step.done, 4, step.fraction);
        ASSERT_TRUE(pumpUntil([&] { return state->progress() == step.progress && state->currentDone() == step.done_shown; }));
        // In the backwards step the awaited values already hold before the report arrives, so the
        // wait returns at once. Settling gives a wrong step back time to show, and the check after
        // it would catch it.
        testing::settle(10);
        EXPECT_EQ(state->progress(), step.progress);
        EXPECT_EQ(notifier.progressPosts.size(), step.posts);
    }
    EXPECT_TRUE(notifier.progressPosts.back().isUpdate);
    // The last post is still the one at 0.55, which confirms that neither 0.56 nor 1.0 sent
    // another.
    EXPECT_EQ(notifier.progressPosts.back().fraction, 0.55);
    finishAndWait(state);
    ASSERT_EQ(notifier.finished.size(), 1u);
    EXPECT_EQ(notifier.finished[0].second.summary.left(6), "4 done");
}

TEST(JobQueue, AJobThatEndsWithinTwoSecondsOnlyPostsItsOutcome) {
    FakeState state;
    startOutsideJob(state, Tool::Rotate, {"/a.png"}, 0);
    state.fakes.clock->advance(std::chrono::milliseconds(1500));
    finishAndWait(state);
    // 1500 ms plus these 1000 ms go past the 2 s mark, so a timer left running by the finished job
    // would post here.
    state.fakes.clock->advance(std::chrono::milliseconds(1000));
    EXPECT_TRUE(state.fakes.notifier->progressPosts.empty());
    EXPECT_EQ(state.fakes.notifier->finished.size(), 1u);
    EXPECT_EQ(state.fakes.notifier->permissionRequests, 1);
}

TEST(JobQueue, ANewJobNeverRefreshesTheNotificationOfThePreviousOne) {
    FakeState state;
    auto& notifier = *state.fakes.notifier;
    startOutsideJob(state, Tool::Rotate, {"/a.png"}, 0);
    state.fakes.clock->advance(std::chrono::milliseconds(2000));
    // One post belongs to the first job. The rest of the test expects this number to stay at 1.
    ASSERT_EQ(notifier.progressPosts.size(), 1u);
    finishAndWait(state);

    // The next job is still collecting its files: it has shown nothing, so nothing is refreshed.
    state.fakes.engine->hold("/b.png");
    // The file is held back, so this job stays in its collecting phase. Pausing, queueing another
    // job and cancelling it are changes that could refresh a notification, and each comes while
    // this job has none to refresh.
    state->runFromFinder(Tool::Rotate, {"/b.png"}, std::nullopt);
    state->pause();
    state->runFromFinder(Tool::Rotate, {"/c.png"}, std::nullopt);
    state->cancelQueued(state->queue().front().id);
    EXPECT_TRUE(state->queue().empty());
    EXPECT_EQ(notifier.progressPosts.size(), 1u);
    state.fakes.engine->release("/b.png");
    ASSERT_TRUE(pumpUntil([&] { return state.fakes.engine->runs() == 2; }));
    // The clock has not moved since the second job began, so its own first notification is not due
    // yet either.
    state->resume();
    EXPECT_EQ(notifier.progressPosts.size(), 1u);
}

TEST(JobQueue, TheShownNotificationFollowsPauseAndTheWaitingCount) {
    FakeState state;
    auto& notifier = *state.fakes.notifier;
    startOutsideJob(state, Tool::Rotate, {"/a.png", "/b.png"}, 0);
    state.fakes.clock->advance(std::chrono::milliseconds(2000));
    state->runFromFinder(Tool::Rotate, {"/c.png"}, std::nullopt);
    // The posts add up through this test: 1 at the 2 s mark, 2 for the job that now waits, 3 for
    // the pause and 4 for the resume.
    ASSERT_EQ(notifier.progressPosts.size(), 2u);
    EXPECT_EQ(notifier.progressPosts[1].waiting, 1);

    const QUuid running = state->current()->id;
    // The button carries the id of the waiting job, not the running one. Without a comparison of
    // ids, a press on an outdated notification would pause the wrong job.
    notifier.press(state->queue().front().id, Notifier::Control::Pause);
    EXPECT_FALSE(state->isPaused()) << "a button of another job's notification does nothing";
    notifier.press(running, Notifier::Control::Pause);
    EXPECT_TRUE(state->isPaused());
    EXPECT_TRUE(notifier.progressPosts.back().paused);
    notifier.press(running, Notifier::Control::Resume);
    EXPECT_FALSE(notifier.progressPosts.back().paused);
    notifier.press(running, Notifier::Control::CancelAll);
    EXPECT_TRUE(state->queue().empty());
    // CancelAll also empties the queue, and a change in the waiting count refreshed the
    // notification before; here it must not.
    EXPECT_EQ(notifier.progressPosts.size(), 4u) << "stop and cancel all do not refresh";
    finishAndWait(state);
    EXPECT_TRUE(notifier.finished.back().second.wasStopped);
}

TEST(JobQueue, AfterAStopTheOutcomeIsTheNextWordAndNoSoundCheersIt) {
    FakeState state;
    auto& notifier = *state.fakes.notifier;
    startOutsideJob(state, Tool::CompressVideo, {"/a.mp4", "/b.mp4"}, 0);
    state.fakes.clock->advance(std::chrono::milliseconds(2000));
    ASSERT_EQ(notifier.progressPosts.size(), 1u);
    state->stop();
    // The file cut short reports on its way out, past a quarter mark; a pause comes late.
    state.fakes.engine->report(1, 2, 0.68);
    // The report still has to be taken in, or the check on posts below would pass simply because
    // nothing had arrived. 0.68 lies past the half, which would post if the job had not been
    // stopped.
    ASSERT_TRUE(pumpUntil([&] { return state->currentDone() == 1; }));
    state->pause();
    EXPECT_EQ(notifier.progressPosts.size(), 1u) << "no progress once stopped";
    finishAndWait(state, ItemResults{ItemResult::skipped("/a.mp4", "Stopped partway"), ItemResult::skipped("/b.mp4", "Stopped")});
    ASSERT_EQ(notifier.finished.size(), 1u);
    EXPECT_TRUE(notifier.finished.back().second.wasStopped);
    EXPECT_EQ(notifier.progressPosts.size(), 1u);

    // A window job stopped makes no sound either.
    state->setSelectedTool(Tool::Rotate);
    state->add({"/c.png"});
    state->run();
    ASSERT_TRUE(pumpUntil([&] { return state.fakes.engine->runs() == 2; }));
    state->stop();
    finishAndWait(state, ItemResults{ItemResult::skipped("/c.png", "Stopped")});
    // Covers both jobs of this test, the one from outside and the one from the window.
    EXPECT_TRUE(state.fakes.sounds->played.empty());
}

TEST(JobQueue, WhileQuittingNewJobsWaitAndNoneStarts) {
    FakeState state;
    startOutsideJob(state, Tool::Rotate, {"/a.png"}, 0);
    state->beginQuit();
    state->runFromFinder(Tool::Rotate, {"/b.png"}, std::nullopt);
    // The running job may still end normally after beginQuit. That end is the moment when the next
    // job would otherwise start.
    finishAndWait(state);
    EXPECT_FALSE(state->isRunning());
    EXPECT_EQ(state->queue().size(), 1u);
    // Gives a job started by mistake time to reach the engine, so that the count of 1 below means
    // something.
    testing::settle();
    EXPECT_EQ(state.fakes.engine->runs(), 1);
}

TEST(JobQueue, HistoryKeepsTheNewestEight) {
    FakeState state;
    // Nine jobs, one more than the history holds: the record of notes-1 has to go, leaving notes-9
    // at the front and notes-2 at the back.
    for (int i = 1; i <= 9; ++i) {
        // Files of no kind: each job ends at once with nothing found.
        state->runFromFinder(Tool::Rotate, {"/notes-" + std::to_string(i) + ".txt"}, std::nullopt);
        // finishAndWait does not fit here, as these jobs end without an engine run, which the last
        // check confirms with 0 runs.
        ASSERT_TRUE(pumpUntil([&] { return !state->isRunning(); }));
    }
    ASSERT_EQ(state->history().size(), 8u);
    EXPECT_EQ(state->history().front().source, "notes-9.txt");
    EXPECT_EQ(state->history().back().source, "notes-2.txt");
    EXPECT_EQ(state->history().front().summary, "No images found in notes-9.txt.");
    EXPECT_EQ(state->history().front().headline(), "Rotate & Flip finished with problems");
    EXPECT_EQ(state.fakes.engine->runs(), 0);
}

TEST(JobQueue, AWindowJobPublishesResultsSoundsAndRevealsAtMost300Outputs) {
    FakeState state;
    state->setSelectedTool(Tool::Rotate);
    state->add({"/a.png", "/b.png"});
    state->run();
    EXPECT_EQ(state->resultsTool(), Tool::Rotate);
    ASSERT_TRUE(pumpUntil([&] { return state.fakes.engine->runs() == 1; }));
    Paths many;
    // 400 outputs are more than the 300 that get revealed. The results must still list all 400,
    // since the limit applies to revealing alone.
    for (int i = 0; i < 400; ++i) many.push_back("/out/" + std::to_string(i) + ".png");
    ItemResults results;
    results.emplace_back("/a.png", many, ItemResult::Status::Done, std::nullopt, 10, 10);
    results.push_back(ItemResult::failed("/b.png", std::runtime_error("Couldn’t read")));
    finishAndWait(state, results);

    EXPECT_EQ(state->results().size(), 2u);
    EXPECT_EQ(state->allOutputs().size(), 400u);
    ASSERT_EQ(state.fakes.revealer->revealed.size(), 1u);
    EXPECT_EQ(state.fakes.revealer->revealed[0].size(), 300u);
    EXPECT_EQ(state.fakes.revealer->revealed[0].front(), "/out/0.png");
    // One file done and one failed give a single warning sound, not one sound for each file.
    EXPECT_EQ(state.fakes.sounds->played, std::vector<EventSound>{EventSound::Warning});
    EXPECT_TRUE(state.fakes.notifier->finished.empty());

    // A job from outside leaves the window's results alone.
    ToolOptions noReveal = state->options();
    // Revealing is switched off for the next job, so the revealer's count must stay at 1.
    noReveal.revealWhenDone = false;
    state->setOptions(noReveal);
    // The engine has had one run by now, so 1 is passed as runsBefore.
    startOutsideJob(state, Tool::Grayscale, {"/c.png"}, 1);
    finishAndWait(state);
    // The tool, the results and the sound count are still those of the window job, although
    // another job with another tool has ended since.
    EXPECT_EQ(state->resultsTool(), Tool::Rotate);
    EXPECT_EQ(state->results().size(), 2u);
    EXPECT_EQ(state.fakes.revealer->revealed.size(), 1u);
    EXPECT_EQ(state.fakes.sounds->played.size(), 1u);
}

TEST(JobQueue, RequestsFromOutsideCarryTheirSettingInTheJobsCopyOnly) {
    ToolOptions stored;
    stored.applyVideoPreset(VideoPreset::Smaller);
    FakeState state(stored);
    // Holding the file keeps the job in its collecting phase, so its options can be looked at
    // before the engine gets it.
    state.fakes.engine->hold("/clip.mp4");
    state->runFromFinder(Tool::CompressVideo, {"/clip.mp4"}, "balanced");
    ASSERT_TRUE(state->current().has_value());
    EXPECT_EQ(state->current()->options.videoPreset, VideoPreset::Balanced);
    // The setting changes the preset and the quality that goes with it in the job's copy, while
    // the stored options keep Smaller and nothing is saved.
    EXPECT_EQ(state->current()->options.videoQuality, 0.55);
    EXPECT_EQ(state->options().videoPreset, VideoPreset::Smaller);
    EXPECT_TRUE(state.fakes.optionsStore->saved.empty());
    state->cancelAll();
    state.fakes.engine->release("/clip.mp4");
    ASSERT_TRUE(pumpUntil([&] { return !state->isRunning(); }));
    // No call to finish is needed: once the file is released, the cancelled run ends by itself and
    // the record says it was stopped.
    EXPECT_EQ(state.fakes.engine->runs(), 1) << "a stop during collection still hands the files over, cancelled";
    EXPECT_TRUE(state->history().front().wasStopped);
}

TEST(JobQueue, ProtectAsksForAPasswordAndTheEditorOpensInsteadOfAJob) {
    FakeState state;
    auto& prompt = *state.fakes.passwordPrompt;
    state->runFromFinder(Tool::ProtectPDF, {"/a.pdf"}, std::nullopt);
    // The fake prompt has no answer set yet, which stands for a user who cancels.
    EXPECT_EQ(prompt.asked, 1);
    EXPECT_FALSE(state->isRunning()) << "a cancelled prompt makes no job";

    state->updateOptions([](ToolOptions& o) { o.pdfPassword = "from the window"; });
    state->setSelectedTool(Tool::ProtectPDF);
    state->add({"/a.pdf"});
    // Keeps the window's job running, so the next request has to wait in the queue, where its
    // options can be read.
    state.fakes.engine->hold("/a.pdf");
    state->run();
    EXPECT_EQ(prompt.asked, 1) << "the window reuses a password it already has";
    ASSERT_TRUE(state->isRunning());
    EXPECT_EQ(state->current()->options.pdfPassword, "from the window");

    prompt.answer = "typed";
    state->runFromFinder(Tool::ProtectPDF, {"/b.pdf"}, std::nullopt);
    EXPECT_EQ(prompt.asked, 2) << "a request from outside always asks";
    ASSERT_EQ(state->queue().size(), 1u);
    // The two jobs carry different passwords at the same time: the answer typed for one does not
    // replace the password kept in the window.
    EXPECT_EQ(state->queue().front().options.pdfPassword, "typed");
    state->cancelAll();
    state.fakes.engine->release("/a.pdf");
    ASSERT_TRUE(pumpUntil([&] { return !state->isRunning(); }));

    state->runFromFinder(Tool::EditPDF, {"/a.pdf", "/b.png", "/c.pdf"}, std::nullopt);
    ASSERT_EQ(state.fakes.editor->opened.size(), 1u);
    // The picture is left out and the two PDFs go to the editor together, in the order given; no
    // job is made for them.
    EXPECT_EQ(state.fakes.editor->opened[0], (Paths{"/a.pdf", "/c.pdf"}));
    EXPECT_FALSE(state->isRunning());
}

TEST(JobQueue, ExtractedTextGoesToTheClipboardAndTheSummarySaysSo) {
    // The files are real because the text is read back from the outputs. The folder is declared
    // before the state and so is removed after the state is gone.
    testing::TempFolder temp;
    FakeState state;
    startOutsideJob(state, Tool::ExtractText, {temp / "a.png", temp / "b.png"}, 0);
    ItemResults results;
    results.emplace_back(temp / "a.png", Paths{temp.file("a.txt", "first")}, ItemResult::Status::Done, std::nullopt, 1, 1);
    results.emplace_back(temp / "b.png", Paths{temp.file("b.txt", "second")}, ItemResult::Status::Done, std::nullopt, 1, 1);
    finishAndWait(state, results);
    // Each text comes under a heading with the file's base name, and a blank line parts the two.
    EXPECT_EQ(state.fakes.clipboard->text, QString("=== a ===\nfirst\n\n=== b ===\nsecond"));
    EXPECT_TRUE(state->status().endsWith(" · text copied to clipboard"));
    // The record takes over the full status text, including the words about the clipboard.
    EXPECT_EQ(state->history().front().summary, state->status());
}

}  // namespace quarrix
