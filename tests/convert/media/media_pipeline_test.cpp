/*
 * Checks how MediaPipeline moves media from readers to a writer and how it judges the outcome,
 * mostly with small fakes in place of real files. run repeats each track's step on a thread of its
 * own until the step says Done, and then marks that track's input as finished; a track may also
 * read ahead into a queue. A stop makes run return false with the inputs unfinished, and an
 * exception in a step reaches the caller. After a run, finish and readingFailure compare what the
 * readers delivered with the length the source claimed. They turn a shortfall, damage or a failed
 * writer into the message the user sees.
 */
#include "convert/media/media_pipeline.h"

#include "catalog/media_error.h"
#include "convert/media/private/block_queue.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace quarrix {

using testing::TempFolder;
using Step = MediaPipeline::Step;

namespace {

// Accepts everything and counts only the finishing, so a test can tell a track that ran to its end
// (1) from one that was stopped (0). The count is atomic because the pipeline's threads reach it.
struct CountingInput : AudioWriterInput {
    std::atomic<int> finishedCount = 0;
    bool append(const float*, int) override { return true; }
    void markFinished() override { ++finishedCount; }
};

// Has failed from the start, with or without a system reason, and needs no file.
struct FailedReader : MediaReader {
    explicit FailedReader(std::optional<std::string> reason) { setFailed(std::move(reason)); }
};

// A reader that handed out media reaching `reached` seconds, or nothing at all, in coded frames
// of `unit` seconds, having passed over damage or not.
struct ReadReader : MediaReader {
    enum Damage { Clean, Damaged };
    explicit ReadReader(std::optional<double> reached, double unit = 0, Damage damage = Clean) {
        // No value and 0.0 differ: without the call nothing was ever delivered, while 0.0 stands
        // for media consisting of a single instant.
        if (reached) noteDelivered(*reached);
        noteUnit(unit);
        if (damage == Damaged) noteDamage();
    }
};

// The step that reaches the limit returns Done itself, so 100 blocks mean 99 times More and one
// Done, and the counter ends at exactly 100. Both references must outlive the run.
MediaPipeline::Track countingTrack(CountingInput& input, int blocks, std::atomic<int>& steps) {
    return {&input, [&steps, blocks] { return ++steps < blocks ? Step::More : Step::Done; }};
}

}  // namespace

TEST(MediaPipeline, PumpsEveryTrackToItsEndOnItsOwnThread) {
    // No tracks at all count as success, and both the control and the progress callback may be
    // null.
    std::vector<MediaPipeline::Track> none;
    EXPECT_TRUE(MediaPipeline::run(none, nullptr, nullptr));

    CountingInput first, second;
    std::atomic<int> firstSteps = 0, secondSteps = 0;
    std::thread::id firstThread, secondThread;
    std::vector<MediaPipeline::Track> tracks{countingTrack(first, 100, firstSteps),
                                             countingTrack(second, 7, secondSteps)};
    // inner is copied from the old step before the assignment replaces it; capturing the track by
    // reference instead would make the step call itself. The thread ids need no lock, as they are
    // compared only after run has returned.
    tracks[0].step = [&, inner = tracks[0].step] { firstThread = std::this_thread::get_id(); return inner(); };
    tracks[1].step = [&, inner = tracks[1].step] { secondThread = std::this_thread::get_id(); return inner(); };
    JobControl control;
    EXPECT_TRUE(MediaPipeline::run(tracks, &control, nullptr));
    EXPECT_EQ(firstSteps, 100);
    EXPECT_EQ(secondSteps, 7);
    EXPECT_EQ(first.finishedCount, 1);
    EXPECT_EQ(second.finishedCount, 1);
    EXPECT_NE(firstThread, secondThread);
    EXPECT_NE(firstThread, std::this_thread::get_id());
}

TEST(MediaPipeline, APausedJobHoldsStillAndAStopWhilePausedEndsTheRun) {
    CountingInput input;
    std::atomic<int> steps = 0;
    std::vector<MediaPipeline::Track> tracks{{&input, [&steps] {
                                                  ++steps;
                                                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
                                                  return Step::More;  // an endless source
                                              }}};
    JobControl control;
    // Paused before the run begins, so not even a first step may get through.
    control.pause();
    std::atomic<bool> isDone = false;
    // Starts as true, so the check at the end proves that run really returned false. It is read
    // only after the join.
    bool result = true;
    std::thread runner([&] {
        result = MediaPipeline::run(tracks, &control, nullptr);
        isDone = true;
    });
    // Twice the 200 ms between a paused track's looks at the control, so a track that fails to
    // hold would show here.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_EQ(steps, 0);
    control.resume();
    // A paused track looks again every 200 ms; give a loaded machine time to get there.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (steps == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GT(steps, 0);
    control.pause();
    // A step already under way may still end after the pause. The count is taken once that has
    // settled and must then stay the same.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const int pausedAt = steps;
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_EQ(steps, pausedAt);
    EXPECT_FALSE(isDone);
    // The stop comes without a resume: a paused track must notice it by itself, or the join below
    // would hang.
    control.cancel();
    runner.join();
    EXPECT_FALSE(result);
    EXPECT_EQ(input.finishedCount, 0);  // a stopped file is not drained
}

// A track that reads numbers ahead of its step through a small queue, as decoded pictures are.
struct ReadAheadTrack {
    // Room for two numbers only, so a fast reader soon has to wait and a slow one keeps the step
    // waiting.
    BlockQueue<int> queue{2};
    std::atomic<int> read = 0;
    std::atomic<bool> isReaderDone = false;
    // Needs no lock: only the step adds to it, and the tests look at it after the run.
    std::vector<int> written;

    // The lambdas hold this object's address, so it must stay in place until the run is over. A
    // negative count makes the source endless.
    MediaPipeline::Track track(CountingInput& input, int count, std::chrono::milliseconds stepTime) {
        MediaPipeline::Track track(&input, [this, stepTime] {
            const auto number = queue.pop();
            // An empty result means that the queue has ended and nothing is left to write, which
            // is how the end of reading becomes the end of the track.
            if (!number) return Step::Done;
            written.push_back(*number);
            std::this_thread::sleep_for(stepTime);
            return Step::More;
        });
        // push returns false once the queue is halted, which also ends an endless source. read
        // goes up only after a number was accepted, so it is both the next number and the count
        // handed over. Without the end() after the loop, the step would wait for ever after the
        // last number.
        track.readAhead = [this, count](const JobControl*) {
            while ((count < 0 || read < count) && queue.push(read)) ++read;
            queue.end();
            isReaderDone = true;
        };
        // Frees a reader that is waiting for room in a full queue; otherwise a stopped run could
        // not wait for its reader to end.
        track.halt = [this] { queue.halt(); };
        return track;
    }
};

TEST(MediaPipeline, AReadingAheadHandsOverEveryBlockInOrderAndEndsWithItsTrack) {
    CountingInput input;
    ReadAheadTrack reading;
    // Fifty numbers through a queue of two with no delay in the step: the reader and the step keep
    // waiting for each other, which would bring out lost or swapped blocks.
    std::vector<MediaPipeline::Track> tracks{reading.track(input, 50, std::chrono::milliseconds(0))};
    EXPECT_TRUE(MediaPipeline::run(tracks, nullptr, nullptr));
    ASSERT_EQ(reading.written.size(), 50u);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(reading.written[size_t(i)], i);
    EXPECT_TRUE(reading.isReaderDone);
    EXPECT_EQ(input.finishedCount, 1);
}

TEST(MediaPipeline, AStopEndsAReadingAheadWaitingForRoomAndDrainsNothing) {
    CountingInput input;
    ReadAheadTrack reading;
    // An endless source before a slow encoder: the reader soon waits on a full queue.
    std::vector<MediaPipeline::Track> tracks{reading.track(input, -1, std::chrono::milliseconds(5))};
    JobControl control;
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        control.cancel();
    });
    EXPECT_FALSE(MediaPipeline::run(tracks, &control, nullptr));
    stopper.join();
    EXPECT_TRUE(reading.isReaderDone);  // run returned only after the reader had ended
    EXPECT_EQ(input.finishedCount, 0);
    // The queue holds two, so the limit of three leaves one to spare.
    EXPECT_LE(reading.read - int(reading.written.size()), 3);  // never more than the queue ahead
}

TEST(MediaPipeline, AStepThatThrowsReachesTheCaller) {
    CountingInput input;
    // The exception starts on the track's thread, where leaving it uncaught would end the whole
    // program, so run has to carry it over. The return type is spelled out because a body that
    // only throws would give void.
    std::vector<MediaPipeline::Track> tracks{{&input, []() -> Step { throw MediaError::unreadable("sound"); }}};
    EXPECT_THROW(MediaPipeline::run(tracks, nullptr, nullptr), MediaError);
}

TEST(MediaPipeline, FinishReportsAFailedReaderBeforeTheWriter) {
    TempFolder temp;
    struct Case {
        const char* name;
        std::optional<std::string> reason;
        const char* message;
    };
    const Case cases[] = {
        {"without a reason", std::nullopt, "Couldn't read this file (it stopped partway)"},
        {"with the system's reason", "Permission denied", "Couldn't read this file (Permission denied)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The writer is started but gets no sound, and still the reader's failure must be the one
        // reported, since it is the cause.
        MediaWriter writer(temp / "out.wav", ContainerFormat::Wav);
        writer.addAudioTrack({AudioCodec::PcmLittleEndian, 44100, 1});
        writer.start();
        FailedReader reader(c.reason);
        try {
            MediaPipeline::finish(writer, &reader);
            ADD_FAILURE() << "no error";
        } catch (const MediaError& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

// With LengthCheck::Half the longest reader must reach at least half of the claimed length.
// Exactly 0.5 of 1.0 passes and 0.3 doesn't.
TEST(MediaPipeline, MediaFarShorterThanTheSourceClaimsIsAReadingFailure) {
    constexpr const char* CutShort = "Couldn't read this file (it stopped partway)";
    ReadReader nothing(std::nullopt), instant(0.0), third(0.3), half(0.5), most(0.9);
    FailedReader failed("Permission denied");
    struct Case {
        const char* name;
        std::vector<const MediaReader*> readers;
        double claimed;
        const char* message;  // null: the media stands for the source
    };
    // A claim of 0 means that the source states no length. Then only a reader that delivered
    // nothing fails, and a single instant is enough. A reader that has failed wins over any
    // length, however much the other one delivered.
    const Case cases[] = {
        {"whole", {&most}, 1.0, nullptr},
        {"half is enough", {&half}, 1.0, nullptr},
        {"a third is cut short", {&third}, 1.0, CutShort},
        {"nothing at all", {&nothing}, 1.0, CutShort},
        {"nothing, with no claim to measure by", {&nothing}, 0, CutShort},
        {"one instant, with no claim", {&instant}, 0, nullptr},
        {"the longer track counts", {&third, &most}, 1.0, nullptr},
        {"a failed track wins", {&most, &failed}, 1.0, "Couldn't read this file (Permission denied)"},
        {"no reader, nothing to judge", {nullptr}, 1.0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const MediaReader* first = c.readers.at(0);
        // readingFailure always gets two readers here; a null one is passed over.
        const MediaReader* second = c.readers.size() > 1 ? c.readers[1] : nullptr;
        const auto failure = MediaPipeline::readingFailure({first, second}, c.claimed, MediaPipeline::LengthCheck::Half);
        if (c.message) {
            ASSERT_TRUE(failure.has_value());
            EXPECT_STREQ(failure->what(), c.message);
        } else {
            // GoogleTest evaluates the streamed text only when the check fails, so the empty
            // optional is not dereferenced on success.
            EXPECT_FALSE(failure.has_value()) << failure->what();
        }
    }

    // finish cancels the file rather than closing it as a success.
    TempFolder temp;
    MediaWriter writer(temp / "out.wav", ContainerFormat::Wav);
    writer.addAudioTrack({AudioCodec::PcmLittleEndian, 44100, 1});
    writer.start();
    EXPECT_THROW(MediaPipeline::finish(writer, {&third}, 1.0, MediaPipeline::LengthCheck::Half), MediaError);
    // The writer must know that it failed, so that a shortened file isn't taken for a finished
    // one.
    EXPECT_TRUE(writer.isFailed());
}

// Sound containers state their length to the sample: only the last coded frame's rounding may
// be missing, and none once the decoder refused something as damaged, which fails the sound
// even when nothing is missing.
TEST(MediaPipeline, SoundMustReachItsWholeLengthButTheLastFrame) {
    constexpr const char* CutShort = "Couldn't read this file (it stopped partway)";
    constexpr const char* Damaged = "Couldn't read this file (it’s damaged)";
    constexpr double Frame = 1152.0 / 44100;  // an MP3 frame
    using Damage = ReadReader::Damage;
    struct Case {
        const char* name;
        double reached;
        double claimed;
        double unit;
        Damage damage;
        const char* message;  // null: the sound stands for the source
    };
    // A frame lasts about 0.026 s, so 6.79 of 7 s lacks some eight frames and is cut short, while
    // exactly one missing frame passes. 6.95 s lacks 0.05 s, which a unit of 0.1 s covers until
    // damage takes that allowance away. Damage with nothing missing gets its own message, and
    // sound longer than stated is accepted.
    const Case cases[] = {
        {"to the sample", 7.0, 7.0, Frame, Damage::Clean, nullptr},
        {"a frame's rounding short", 7.0 - Frame, 7.0, Frame, Damage::Clean, nullptr},
        {"longer than stated", 7.3, 7.0, Frame, Damage::Clean, nullptr},
        {"cut at 97 %", 6.79, 7.0, Frame, Damage::Clean, CutShort},
        {"cut at 60 %", 4.2, 7.0, Frame, Damage::Clean, CutShort},
        {"short by less than a large frame", 6.95, 7.0, 0.1, Damage::Clean, nullptr},
        {"the same, with damage passed over", 6.95, 7.0, 0.1, Damage::Damaged, CutShort},
        {"damage passed over, nothing missing", 7.0, 7.0, 0.1, Damage::Damaged, Damaged},
        {"a header claiming eight hours", 3.0, 8 * 3600.0, Frame, Damage::Clean, CutShort},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ReadReader reader(c.reached, c.unit, c.damage);
        const auto failure = MediaPipeline::readingFailure({&reader}, c.claimed, MediaPipeline::LengthCheck::Whole);
        if (c.message) {
            ASSERT_TRUE(failure.has_value());
            EXPECT_STREQ(failure->what(), c.message);
        } else {
            EXPECT_FALSE(failure.has_value()) << failure->what();
        }
    }
}

// A track with a length of its own is held to that length, whatever the other delivered. Tracks
// that state 0 are judged together: the longer one is compared with the claim of the whole file.
TEST(MediaPipeline, EachTrackThatStatesItsLengthIsJudgedOnItsOwn) {
    constexpr const char* CutShort = "Couldn't read this file (it stopped partway)";
    ReadReader nothing(std::nullopt), third(0.3), most(0.9);
    using MediaPipeline::TrackRead;
    struct Case {
        const char* name;
        TrackRead picture, sound;
        double fileClaim;
        const char* message;  // null: the media stands for the source
    };
    // 0.3 s read fails against a stated 1.0 but passes against a stated 0.3. With no lengths
    // stated, 0.9 s of sound carries the short picture, and only both being short fails. A null
    // reader is skipped even though a length stands beside it.
    const Case cases[] = {
        // A source cut while it was read: the sound ran on, the pictures broke off.
        {"pictures cut short under a whole sound", {&third, 1.0}, {&most, 1.0}, 1.0, CutShort},
        {"a sound cut short under whole pictures", {&most, 1.0}, {&third, 1.0}, 1.0, CutShort},
        {"pictures that never came", {&nothing, 1.0}, {&most, 1.0}, 1.0, CutShort},
        {"a short picture that says it is short", {&third, 0.3}, {&most, 1.0}, 1.0, nullptr},
        {"tracks that state nothing go together", {&third, 0}, {&most, 0}, 1.0, nullptr},
        {"together, and both short", {&third, 0}, {&third, 0}, 1.0, CutShort},
        {"no sound read", {&most, 1.0}, {nullptr, 1.0}, 1.0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto failure = MediaPipeline::readingFailure({c.picture, c.sound}, c.fileClaim);
        if (c.message) {
            ASSERT_TRUE(failure.has_value());
            EXPECT_STREQ(failure->what(), c.message);
        } else {
            EXPECT_FALSE(failure.has_value()) << failure->what();
        }
    }
}

// There is no reader to blame here, so the writer's own failure must come through: a file that was
// never started may not pass for a finished one.
TEST(MediaPipeline, FinishReportsAWriterThatNeverStarted) {
    TempFolder temp;
    MediaWriter writer(temp / "out.wav", ContainerFormat::Wav);
    try {
        MediaPipeline::finish(writer, nullptr);
        ADD_FAILURE() << "no error";
    } catch (const MediaError& error) {
        EXPECT_STREQ(error.what(), "Couldn't write the result (the file couldn’t be finished)");
    }
}

}  // namespace quarrix
