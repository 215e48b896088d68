/*
 * Checks how a batch of files is run: how many at a time, what comes back, how progress is
 * reported and what stays on disk after a skip, a failure or a stop. Many tests pass
 * Processor::runEach a small function in place of a real tool, together with an OutputPlanner for
 * output names and a JobControl for pausing and stopping; others go through run and processOne
 * with real tools. Those functions may run at the same time, so what they share is atomic or
 * locked, unless a width of 1 makes the files run one after another.
 */
#include "engine/processor.h"

#include "convert/job/staging.h"

#include "catalog/tool_error.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

namespace quarrix {

using testing::TempFolder;
using namespace std::chrono_literals;

namespace {

// The index ends the file name, and some tests read it back from the last character of the stem.
// That works for up to ten files, file0 to file9.
std::vector<std::filesystem::path> makeFiles(const TempFolder& temp, int count) {
    std::vector<std::filesystem::path> files;
    for (int i = 0; i < count; ++i) files.push_back(temp.file("in/file" + std::to_string(i) + ".pdf", "x"));
    return files;
}

// A success without outputs, for work that writes nothing to disk.
ItemResult doneResult(const std::filesystem::path& file) {
    return ItemResult(file, {}, ItemResult::Status::Done, std::nullopt, 1, 0);
}

struct ProgressLog {
    struct Call { int finished, total; double fraction; };
    std::mutex lock;
    std::vector<Call> calls;
    // The returned function keeps a pointer to this log, so the log must outlive the job. The lock
    // is needed because several files may report at once.
    Processor::ProgressReport report() {
        return [this](int finished, int total, double fraction) {
            std::lock_guard guard(lock);
            calls.push_back({finished, total, fraction});
        };
    }
};

}  // namespace

TEST(Processor, WidthFollowsTheToolAndTheCores) {
    struct Case { unsigned cores; int video, heavy, other; };
    // The rows show the limits. Video stays at 2 whatever the machine. Heavy tools follow a
    // quarter of the cores between 1 and 3: 8 cores give 2 and 32 still give 3. The others leave
    // two cores free but never go below 2: 12 give 10, while 2 and 4 both give 2.
    const Case cases[] = {{2, 2, 1, 2}, {4, 2, 1, 2}, {8, 2, 2, 6}, {12, 2, 3, 10}, {32, 2, 3, 30}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cores);
        for (Tool tool : {Tool::CompressVideo, Tool::VideoToMP4, Tool::AudioToVideo})
            EXPECT_EQ(Processor::width(tool, c.cores), c.video);
        for (Tool tool : {Tool::RemoveBackground, Tool::ExtractText, Tool::OcrPDF, Tool::Vectorize, Tool::VideoToGIF,
                          Tool::GifToVideo, Tool::PdfToImages})
            EXPECT_EQ(Processor::width(tool, c.cores), c.heavy);
        for (Tool tool : {Tool::Convert, Tool::ProtectPDF, Tool::VideoToMP3, Tool::Markdown})
            EXPECT_EQ(Processor::width(tool, c.cores), c.other);
    }
}

TEST(Processor, KeepsAtMostWidthFilesInFlightAndResultsInInputOrder) {
    TempFolder temp;
    const auto files = makeFiles(temp, 10);
    OutputPlanner planner{ToolOptions()};
    JobControl control;
    std::atomic<int> inFlight = 0, mostInFlight = 0;
    const auto results = Processor::runEach(
        files, 3, planner, control, {},
        [&](const std::filesystem::path& file, OutputPlanner&, const JobControl*, const ProgressCallback&) {
            // Raises the maximum without a lock. When another thread changes it first, the failed
            // exchange loads the new value into seen and the loop checks again: with now at 3 and
            // seen at 2, a 3 stored by someone else ends the loop.
            const int now = ++inFlight;
            int seen = mostInFlight;
            while (now > seen && !mostInFlight.compare_exchange_weak(seen, now)) {}
            // Later files finish sooner, so completion order is the reverse of input order.
            const int index = file.stem().string().back() - '0';
            // File 0 sleeps 20 ms and file 9 sleeps 2 ms. Results collected in order of completion
            // would come out shuffled and fail the comparison below.
            std::this_thread::sleep_for(std::chrono::milliseconds(2 * (10 - index)));
            --inFlight;
            return doneResult(file);
        });
    EXPECT_LE(mostInFlight, 3);
    // Two at once is enough to prove that files overlap. Asking for exactly 3 would make the test
    // depend on how the system schedules its threads.
    EXPECT_GE(mostInFlight, 2);
    ASSERT_EQ(results.size(), files.size());
    for (std::size_t i = 0; i < files.size(); ++i) EXPECT_EQ(results[i].source, files[i]);
}

TEST(Processor, FilesNeverStartedAfterAStopComeBackStopped) {
    TempFolder temp;
    const auto files = makeFiles(temp, 10);
    OutputPlanner planner{ToolOptions()};
    JobControl control;
    // A plain int is enough, as a width of 1 never runs two files at once.
    int started = 0;
    const auto results = Processor::runEach(
        files, 1, planner, control, {},
        [&](const std::filesystem::path& file, OutputPlanner&, const JobControl*, const ProgressCallback&) {
            // The stop comes while the fourth file is running. That file still returns Done and
            // keeps its result, so indices 0 to 3 are done and 4 to 9 never reach this function.
            if (++started == 4) control.cancel();
            return doneResult(file);
        });
    EXPECT_EQ(started, 4);
    ASSERT_EQ(results.size(), 10u);
    for (std::size_t i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(results[i].source, files[i]);
        if (i < 4) {
            EXPECT_EQ(results[i].status, ItemResult::Status::Done);
        } else {
            // Files that never started still get an entry, so the results line up with the inputs
            // one to one. They count as skipped, not failed, and add no bytes to the totals.
            EXPECT_EQ(results[i].status, ItemResult::Status::Skipped);
            EXPECT_EQ(results[i].message, "Stopped");
            EXPECT_TRUE(results[i].outputs.empty());
            EXPECT_EQ(results[i].bytesIn, 0);
        }
    }
}

TEST(Processor, DeletesTheOutputsOfFilesThatDidNotFinish) {
    TempFolder temp;
    const auto files = makeFiles(temp, 6);
    ToolOptions options;
    options.outputLocation = OutputLocation::Custom;
    options.customOutputPath = (temp / "out").string();
    OutputPlanner planner{options};
    JobControl control;
    const auto results = Processor::runEach(
        files, 3, planner, control, {},
        [&](const std::filesystem::path& file, OutputPlanner& filePlanner, const JobControl*, const ProgressCallback&) {
            const auto folder = filePlanner.directory(file.parent_path());
            const auto output = filePlanner.reserveFile(folder, file.stem().string(), "out");
            // The output is written before the outcome is chosen, so each of the six files leaves
            // something on disk to keep or delete.
            Staging::writeBytes(output, "partial or whole");
            // Indices 1 and 4 fail, 2 and 5 are skipped, 0 and 3 finish. The failed and skipped
            // results don't mention the file they wrote, so the cleanup has to go by what the
            // planner handed out.
            const int index = file.stem().string().back() - '0';
            if (index % 3 == 1) return ItemResult::failed(file, ToolError::writeFailed(output.filename().string()));
            if (index % 3 == 2) return ItemResult::skipped(file, "Stopped partway");
            return ItemResult(file, {output}, ItemResult::Status::Done, std::nullopt, 1, 1);
        });
    ASSERT_EQ(results.size(), 6u);
    EXPECT_EQ(temp.entries("out"), (std::vector<std::string>{"file0.out", "file3.out"}));
}

TEST(Processor, RemovesTheOutputFolderItCreatedWhenNothingWasKept) {
    TempFolder temp;
    const auto files = makeFiles(temp, 3);
    ToolOptions options;
    options.outputLocation = OutputLocation::Subfolder;
    OutputPlanner planner{options};
    JobControl control;
    Processor::runEach(files, 2, planner, control, {},
                       [&](const std::filesystem::path& file, OutputPlanner& filePlanner, const JobControl*,
                           const ProgressCallback&) {
                           // Asking for the directory is enough to bring the output folder into
                           // being; no file is ever reserved in it, so it ends up empty and has to
                           // go.
                           filePlanner.directory(file.parent_path());
                           return ItemResult::skipped(file, "Already the requested size or smaller");
                       });
    EXPECT_FALSE(std::filesystem::exists(temp / "in/Quarrix Output"));
}

TEST(Processor, ThinsProgressToHalfPercentStepsPlusOnePerFinishedFile) {
    TempFolder temp;
    const auto files = makeFiles(temp, 1);
    OutputPlanner planner{ToolOptions()};
    JobControl control;
    ProgressLog log;
    Processor::runEach(files, 1, planner, control, log.report(),
                       [&](const std::filesystem::path& file, OutputPlanner&, const JobControl*,
                           const ProgressCallback& progress) {
                           // 0.25 is reported. 0.2539 is less than 0.005 above it and is held
                           // back; 0.26 and 0.265 each rise by enough. -0.5 is no rise, 1.7 counts
                           // as 1, and the NaN is dropped. With the finish report that makes five
                           // calls.
                           for (double fraction : {0.25, 0.2539, 0.26, 0.265, -0.5, 1.7, std::nan("")}) progress(fraction);
                           return doneResult(file);
                       });
    ASSERT_EQ(log.calls.size(), 5u);
    const double expected[] = {0.25, 0.26, 0.265, 1.0, 1.0};
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(log.calls[i].fraction, expected[i]);
        EXPECT_EQ(log.calls[i].total, 1);
    }
    EXPECT_EQ(log.calls[3].finished, 0);  // 1.7 clamps to 1: a rise, reported while running
    EXPECT_EQ(log.calls[4].finished, 1);  // the finish report, without threshold
}

TEST(Processor, OverallProgressCountsRunningFilesByTheirFraction) {
    TempFolder temp;
    const auto files = makeFiles(temp, 4);
    OutputPlanner planner{ToolOptions()};
    JobControl control;
    ProgressLog log;
    // Width 1 keeps the order fixed: file 0 finishes, then file 1 reports 0.5 and 0.75.
    Processor::runEach(files, 1, planner, control, log.report(),
                       [&](const std::filesystem::path& file, OutputPlanner&, const JobControl*,
                           const ProgressCallback& progress) {
                           if (file == files[1]) {
                               progress(0.5);
                               progress(0.75);
                           }
                           return doneResult(file);
                       });
    // The first call is file 0 finishing, at 1 / 4. The next two add the running file's share: (1
    // + 0.5) / 4 = 0.375 and (1 + 0.75) / 4 = 0.4375.
    ASSERT_GE(log.calls.size(), 3u);
    EXPECT_DOUBLE_EQ(log.calls[1].fraction, 1.5 / 4);
    EXPECT_DOUBLE_EQ(log.calls[2].fraction, 1.75 / 4);
    EXPECT_DOUBLE_EQ(log.calls.back().fraction, 1.0);
    EXPECT_EQ(log.calls.back().finished, 4);
}

TEST(Processor, PauseHoldsFilesAndStopReleasesThem) {
    TempFolder temp;
    const auto files = makeFiles(temp, 5);
    OutputPlanner planner{ToolOptions()};
    JobControl control;
    // The pause is set before the job starts; set afterwards, a file could slip through and the
    // count below would not be certain.
    control.pause();
    std::atomic<int> started = 0;
    std::vector<ItemResult> results;
    // The call doesn't return while the job is paused, so it needs a thread of its own. The
    // results are written there and read after join(), which makes a lock unnecessary.
    std::thread job([&] {
        results = Processor::runEach(files, 2, planner, control, {},
                                     [&](const std::filesystem::path& file, OutputPlanner&, const JobControl*,
                                         const ProgressCallback&) {
                                         ++started;
                                         return doneResult(file);
                                     });
    });
    // Gives a job that ignored the pause enough time to start a file and be caught.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(started, 0);  // paused before the first file: nothing enters the work
    // Stopping has to wake the files held by the pause. If it didn't, join() would wait forever
    // and the test would hang rather than fail.
    control.cancel();
    job.join();
    EXPECT_EQ(started, 0);
    ASSERT_EQ(results.size(), 5u);
    for (const auto& result : results) EXPECT_EQ(result.message, "Stopped");
}

TEST(Processor, ResumeLetsAPausedJobFinish) {
    TempFolder temp;
    const auto files = makeFiles(temp, 3);
    OutputPlanner planner{ToolOptions()};
    JobControl control;
    control.pause();
    std::vector<ItemResult> results;
    std::thread job([&] {
        results = Processor::runEach(
            files, 2, planner, control, {},
            [&](const std::filesystem::path& file, OutputPlanner&, const JobControl*, const ProgressCallback&) {
                return doneResult(file);
            });
    });
    // Lets the job reach the pause first, so that resume() has something to release. If the job is
    // slower than this, it simply runs without being held and the checks still apply.
    std::this_thread::sleep_for(100ms);
    control.resume();
    job.join();
    ASSERT_EQ(results.size(), 3u);
    for (const auto& result : results) EXPECT_EQ(result.status, ItemResult::Status::Done);
}

TEST(Processor, AnEmptyJobReturnsNothingAndReportsNothing) {
    ProgressLog log;
    // Convert handles files one by one and MergePDFs combines them, so both ways through run are
    // tried with no input. Neither may report progress, not even a final 100 %.
    EXPECT_TRUE(Processor::run(Tool::Convert, {}, {}, ToolOptions(), nullptr, log.report()).empty());
    EXPECT_TRUE(Processor::run(Tool::MergePDFs, {}, {}, ToolOptions(), nullptr, log.report()).empty());
    EXPECT_TRUE(log.calls.empty());
}

TEST(Processor, TheCombinedPathGivesOneResultNamedAfterTheFolder) {
    TempFolder temp;
    const auto a = temp.file("Scans/a.pdf", "x");
    const auto b = temp.file("Scans/b.pdf", "y");
    // The folder is passed along with the files found in it, and the result carries the folder's
    // name instead of that of the first file.
    const auto results = Processor::run(Tool::MergePDFs, {a, b}, {temp / "Scans"}, ToolOptions(), nullptr, {});
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].source, temp / "Scans");
    // The inputs are not real PDFs, so either outcome is accepted. A success must put Scans.pdf
    // beside the folder, not in it; otherwise the listing must show that nothing was left behind.
    if (results[0].status == ItemResult::Status::Done) EXPECT_EQ(results[0].outputs.at(0), temp / "Scans.pdf");
    else EXPECT_EQ(temp.entries(), (std::vector<std::string>{"Scans", "Scans/a.pdf", "Scans/b.pdf"}));
}

TEST(Processor, ProcessOneEndsEveryFileWithOneResult) {
    TempFolder temp;
    const auto pdf = temp.file("in/report.pdf", "not really a PDF");
    // A plain file sits where the output folder is meant to go, so the folder can't be created.
    // This works for any user, unlike taking away write permission, which an administrator account
    // may ignore.
    temp.file("blocker", "a file where the output folder should be");
    ToolOptions blocked;
    blocked.outputLocation = OutputLocation::Custom;
    blocked.customOutputPath = (temp / "blocker").string();
    ToolOptions noPicture;
    noPicture.audioVideoPicture = AudioVideoPicture::ChosenImage;
    struct Case { const char* name; Tool tool; ToolOptions options; ItemResult::Status status; std::string message; };
    // The order of the checks shows in the first and last cases. Both protect without a password:
    // with a usable folder that is a skip, decided before the fake PDF is read, but with the
    // blocked folder the job fails first.
    const Case cases[] = {
        {"a skip needs no engine", Tool::ProtectPDF, ToolOptions(), ItemResult::Status::Skipped, "No password was given"},
        {"a chosen picture that was never chosen", Tool::AudioToVideo, noPicture, ItemResult::Status::Skipped,
         "No picture was chosen"},
        {"the editor tool is never a batch job", Tool::EditPDF, ToolOptions(), ItemResult::Status::Skipped,
         "Edit PDF opens in its own window"},
        {"merging one file alone", Tool::MergePDFs, ToolOptions(), ItemResult::Status::Failed, "Nothing to process."},
        {"an unusable output folder fails even a skip", Tool::ProtectPDF, blocked, ItemResult::Status::Failed,
         ToolError::notWritable("blocker").what()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A planner is built from one set of options, so each case needs its own.
        OutputPlanner planner{c.options};
        const ItemResult result = Processor::processOne(pdf, c.tool, c.options, planner, nullptr, {});
        EXPECT_EQ(result.source, pdf);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.message, c.message);
        EXPECT_EQ(result.bytesIn, 0);
        EXPECT_TRUE(result.outputs.empty());
    }
}

}  // namespace quarrix

namespace quarrix {

TEST(Processor, ALoneFileGetsEveryCoreAndABatchSharesThem) {
    // The standard library may answer 0 when it can't tell the number of cores, and this count is
    // divided and compared below, so it is raised to at least 1.
    const int cores = static_cast<int>(std::max(std::thread::hardware_concurrency(), 1u));
    struct Case {
        const char* name;
        int files;
        int width;
        int expectedFirst;
    };
    // The cores are divided by the number of files that can really run together, the smaller of
    // files and width. With 8 cores, one file gets 8, two files get 4 each although there is room
    // for six, and twelve files at width 4 get 2 each.
    const Case cases[] = {
        {"one file", 1, 6, cores},
        {"two files, room for six", 2, 6, std::max(1, cores / 2)},
        {"a full batch", 12, 4, std::max(1, cores / 4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder temp;
        const auto files = makeFiles(temp, c.files);
        OutputPlanner planner{ToolOptions()};
        JobControl control;
        std::mutex lock;
        std::map<std::filesystem::path, int> threads;
        Processor::runEach(files, c.width, planner, control, {},
                           [&](const std::filesystem::path& file, OutputPlanner&, const JobControl*, const ProgressCallback&) {
                               std::lock_guard guard(lock);
                               // The question is asked from inside the running work, because the
                               // answer depends on the job the file belongs to. The lock guards
                               // the map, which several files fill at once.
                               threads[file] = Processor::threadsPerFile(Tool::CompressVideo);
                               return ItemResult::skipped(file, "checked");
                           });
        EXPECT_EQ(threads[files.front()], c.expectedFirst);
        // The last file of a batch starts when the others are done or nearly so.
        EXPECT_GE(threads[files.back()], c.expectedFirst);
    }
    // Outside a job there is no batch to count, so the share falls back to the tool's full width:
    // with 8 cores and a video width of 2, that is 4 threads.
    EXPECT_EQ(Processor::threadsPerFile(Tool::CompressVideo), std::max(1, cores / Processor::width(Tool::CompressVideo)));
}

}  // namespace quarrix
