// The words a finished job leaves behind: summary line, outcome flags, clipboard text, record
// headline, and the names and request settings of jobs.
#include "app/job_summary.h"

#include "app/job.h"
#include "app/job_record.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

namespace quarrix {

namespace {

using Status = ItemResult::Status;

// Builds a result for one fixed input path. A null message becomes nullopt, not an empty text, so
// a skip without a message can be told from one with a message; in and out are the byte sizes the
// saving is worked out from.
ItemResult result(Status status, const char* message = nullptr, std::int64_t in = 0, std::int64_t out = 0,
                  Paths outputs = {}) {
    return ItemResult("/in/file.png", std::move(outputs), status,
                      message ? std::optional<std::string>(message) : std::nullopt, in, out);
}

}  // namespace

TEST(JobSummary, CountsEachKindOfEndingAndTheSaving) {
    struct Case {
        const char* name;
        ItemResults results;
        Tool tool;
        double elapsed;
        const char* expected;
    };
    // The message decides how a Skipped result is counted: "Stopped partway" and "Stopped" have
    // their own counts, while other texts, or none, are plain skips. Savings are cut, not rounded:
    // 1,000,000 to 375,000 bytes is 62.5% and shows 62%, and 1000 to 995 is 0.5% and shows 0%. In
    // the case with a failed file, its 9000 bytes stay out of the sum; counted in, they would turn
    // 50% into 95%.
    const Case cases[] = {
        {"every kind of ending",
         {result(Status::Done), result(Status::Done), result(Status::Skipped, "Stopped partway"),
          result(Status::Skipped, "Stopped"), result(Status::Skipped, "Already upright"), result(Status::Failed, "x")},
         Tool::Rotate, 7.26,
         "2 done · 1 skipped · 1 stopped partway · 1 not started · 1 failed · 7.3s"},
        {"only failures still start with 0 done", {result(Status::Failed, "x")}, Tool::Rotate, 0.04,
         "0 done · 1 failed · 0.0s"},
        {"a skip without a message is a plain skip", {result(Status::Skipped)}, Tool::Rotate, 1, "0 done · 1 skipped · 1.0s"},
        {"compression saving", {result(Status::Done, nullptr, 1'000'000, 375'000)}, Tool::Compress, 1.5,
         "1 done · 1.5s · saved 62% (1 MB → 375 KB)"},
        {"saving is cut towards zero", {result(Status::Done, nullptr, 1000, 995)}, Tool::CompressPDF, 2,
         "1 done · 2.0s · saved 0% (1 KB → 995 bytes)"},
        {"only done files count towards the saving",
         {result(Status::Done, nullptr, 1000, 500), result(Status::Failed, "x", 9000, 0)}, Tool::Resize, 1,
         "1 done · 1 failed · 1.0s · saved 50% (1 KB → 500 bytes)"},
        {"no saving when the outputs are not smaller", {result(Status::Done, nullptr, 1000, 1000)}, Tool::CompressVideo,
         1, "1 done · 1.0s"},
        {"no saving part for other tools", {result(Status::Done, nullptr, 1000, 10)}, Tool::Convert, 1, "1 done · 1.0s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // toStdString gives UTF-8, which is what the separators and arrows in the expected
        // literals must be encoded as for this to match.
        EXPECT_EQ(summaryLine(c.results, c.tool, c.elapsed).toStdString(), c.expected);
    }
}

TEST(JobSummary, AStopCountsOnlyWhenAFileDidNotFinishAndHidesFailures) {
    struct Case {
        const char* name;
        ItemResults results;
        bool cancelled;
        bool wasStopped, hadFailures;
    };
    // An empty result list counts as a failure even when the job was cancelled, since no file was
    // left unfinished. A cancel counts as a stop only when some file did not finish, and then
    // hadFailures stays false although a file failed. Cancelling after the last file was done sets
    // neither flag.
    const Case cases[] = {
        {"nothing found", {}, false, false, true},
        {"nothing found, stopped while collecting", {}, true, false, true},
        {"a failure", {result(Status::Done), result(Status::Failed, "x")}, false, false, true},
        {"stopped with a failure", {result(Status::Failed, "x"), result(Status::Skipped, "Stopped")}, true, true, false},
        {"stop after every file was done", {result(Status::Done), result(Status::Done)}, true, false, false},
        {"clean", {result(Status::Done)}, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const JobOutcome outcome = outcomeOf(c.results, c.cancelled);
        EXPECT_EQ(outcome.wasStopped, c.wasStopped);
        EXPECT_EQ(outcome.hadFailures, c.hadFailures);
    }
}

TEST(JobSummary, ExtractedTextIsOneTextAsItIsOrNamedBlocks) {
    testing::TempFolder temp;
    const auto first = temp.file("scan-a.txt", "alpha");
    // The byte 0xFF never occurs in UTF-8, so this file exists but cannot be read as text. The
    // length 6 covers the two bad bytes, the space and "bad".
    const auto broken = temp.file("scan-b.txt", std::string("\xff\xfe bad", 6));
    // Only the last suffix is dropped for a block's name, so this one is headed "scan.c". Its text
    // already ends in a newline and gets no second one, whereas "alpha" has one added before the
    // blank line.
    const auto third = temp.file("scan.c.txt", "gamma\n");
    const auto single = temp.file("only.txt", "just this\n");

    // A single readable text comes back without a heading and with its final newline kept.
    EXPECT_EQ(extractedText({result(Status::Done, nullptr, 0, 0, {single})}), QString("just this\n"));
    // The unreadable second output is left out together with its name.
    EXPECT_EQ(extractedText({result(Status::Done, nullptr, 0, 0, {first}), result(Status::Done, nullptr, 0, 0, {broken}),
                             result(Status::Done, nullptr, 0, 0, {third})}),
              QString("=== scan-a ===\nalpha\n\n=== scan.c ===\ngamma\n"));
    // Outputs of files that did not end done are not read.
    EXPECT_EQ(extractedText({result(Status::Failed, "x", 0, 0, {first}), result(Status::Done, nullptr, 0, 0, {single})}),
              QString("just this\n"));
    // With no readable output left the answer is nullopt rather than an empty string, whether the
    // file holds bad bytes or does not exist.
    EXPECT_EQ(extractedText({result(Status::Done, nullptr, 0, 0, {broken, temp / "missing.txt"})}), std::nullopt);

    // The limit is inclusive: a text of exactly clipboardTextLimit bytes is still returned, and
    // one byte more gives nullopt.
    const auto huge = temp.file("huge.txt", std::string(clipboardTextLimit + 1, 'a'));
    const auto largest = temp.file("largest.txt", std::string(clipboardTextLimit, 'a'));
    EXPECT_EQ(extractedText({result(Status::Done, nullptr, 0, 0, {huge})}), std::nullopt);
    EXPECT_TRUE(extractedText({result(Status::Done, nullptr, 0, 0, {largest})}).has_value());
}

TEST(JobRecord, HeadlineTellsAStopBeforeProblems) {
    struct Case {
        bool stopped, failures;
        const char* expected;
    };
    // The first case sets both flags directly on the record, so headline itself has to put the
    // stop first, whatever outcomeOf would have produced.
    const Case cases[] = {{true, true, "Resize stopped"},
                          {false, true, "Resize finished with problems"},
                          {false, false, "Resize finished"}};
    for (const auto& c : cases) {
        JobRecord record;
        record.tool = Tool::Resize;
        record.wasStopped = c.stopped;
        record.hadFailures = c.failures;
        EXPECT_EQ(record.headline().toStdString(), c.expected);
    }
}

TEST(Job, NamesItsSourceAndTakesRevealFromItsOptions) {
    ToolOptions options;
    options.revealWhenDone = false;
    // The origin decides background: false for Window here, true for Outside below. reveal is
    // copied from the options instead, so it is false here and true for the default options
    // further down.
    const Job folder(Tool::Rotate, {"/photos/Holiday"}, options, JobOrigin::Window);
    EXPECT_EQ(folder.inputSummary(), "Holiday");
    EXPECT_FALSE(folder.reveal);
    EXPECT_FALSE(folder.background);
    // A trailing slash must not lose the name: std::filesystem sees an empty filename at the end
    // of "/photos/Holiday/".
    EXPECT_EQ(Job(Tool::Rotate, {"/photos/Holiday/"}, {}, JobOrigin::Outside).inputSummary(), "Holiday");
    // One input is shown by its name, any other number as a count, and that includes zero.
    EXPECT_EQ(Job(Tool::Rotate, {"/a.png", "/b.png", "/c"}, {}, JobOrigin::Outside).inputSummary(), "3 items");
    EXPECT_EQ(Job(Tool::Rotate, {}, {}, JobOrigin::Outside).inputSummary(), "0 items");
    const Job outside(Tool::Rotate, {"/a.png"}, {}, JobOrigin::Outside);
    EXPECT_TRUE(outside.background);
    EXPECT_TRUE(outside.reveal);
    // Two jobs built from equal arguments still get different ids.
    EXPECT_NE(outside.id, Job(Tool::Rotate, {"/a.png"}, {}, JobOrigin::Outside).id);
}

TEST(Job, RequestSettingsChangeOnlyTheOptionOfTheToolsRow) {
    struct Case {
        const char* name;
        Tool tool;
        const char* setting;
        std::function<void(ToolOptions&)> expectedChange;
    };
    // The tool decides how the setting word is read, so a word that is valid for one tool does
    // nothing for another: "rotateLeft" sets the transform for Rotate but leaves CompressVideo
    // alone. RotatePDF reads a transform as well but stores it in pdfRotate, not in transform. A
    // word that does not match, even by case alone, leaves the options as they were.
    const Case cases[] = {
        {"video preset", Tool::CompressVideo, "smaller", [](ToolOptions& o) { o.applyVideoPreset(VideoPreset::Smaller); }},
        {"transform is not a video setting", Tool::CompressVideo, "rotateLeft", [](ToolOptions&) {}},
        {"audio format", Tool::ConvertAudio, "flac", [](ToolOptions& o) { o.audioFormat = AudioFormat::Flac; }},
        {"picture format is not an audio format", Tool::ConvertAudio, "jpg", [](ToolOptions&) {}},
        {"svg export", Tool::ExportSVG, "pdf", [](ToolOptions& o) { o.svgFormat = SVGExportFormat::Pdf; }},
        {"convert", Tool::Convert, "webp", [](ToolOptions& o) { o.convertFormat = ImageFormat::Webp; }},
        {"pdf pages", Tool::RotatePDF, "rotate180", [](ToolOptions& o) { o.pdfRotate = TransformAction::Rotate180; }},
        {"any other tool reads a transform", Tool::Rotate, "rotateLeft",
         [](ToolOptions& o) { o.transform = TransformAction::RotateLeft; }},
        {"raw values only, exact case", Tool::Rotate, "RotateLeft", [](ToolOptions&) {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both start from the defaults and only one goes through applyRequestSetting. Comparing
        // them whole, rather than the one expected field, also catches a setting that spills into
        // another tool's option.
        ToolOptions options, expected;
        applyRequestSetting(options, c.tool, c.setting);
        c.expectedChange(expected);
        EXPECT_EQ(options, expected);
    }
}

}  // namespace quarrix
