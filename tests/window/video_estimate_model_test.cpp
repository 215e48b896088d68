/*
 * Checks how facts about chosen videos become the text and totals of a size estimate. The tests
 * build the facts by hand, so no video is opened: a list of files, the options and a map from file
 * to facts go in, and a finished model comes out. Files can be loading, failed or read, and only
 * the read ones reach the totals. Expected strings are exact, including the rounding.
 */
#include "window/video_estimate_model.h"

#include <gtest/gtest.h>

namespace quarrix {
namespace {

namespace fs = std::filesystem;

// Facts of a file that was read successfully. The frame rate is fixed at 30, so tests vary only
// the size, length, bytes and rotation.
VideoFacts facts(double width, double height, double seconds, std::int64_t bytes, bool turned = false) {
    VideoFacts made;
    made.state = VideoFacts::State::Info;
    made.info.naturalSize = {width, height};
    made.info.isQuarterTurned = turned;
    made.info.duration = seconds;
    made.info.frameRate = 30;
    made.info.fileSize = bytes;
    return made;
}

VideoFacts failed(const QString& why) {
    VideoFacts made;
    made.state = VideoFacts::State::Failed;
    made.failure = why;
    return made;
}

// Numbered from 1 so that each path is distinct and can be its own key in the map.
std::vector<fs::path> clips(int count) {
    std::vector<fs::path> files;
    for (int index = 1; index <= count; ++index) files.push_back("/videos/clip " + std::to_string(index) + ".mp4");
    return files;
}

// Rounding comes before the split into units, so 59.5 becomes 60 seconds and shows as 1:00, and
// 3599.5 moves on to the hour form. Negative lengths show as zero.
TEST(VideoEstimateModel, DurationsRoundHalvesAwayFromZero) {
    const std::pair<double, const char*> cases[] = {
        {0, "0:00"},     {0.4, "0:00"},     {0.5, "0:01"},       {59.4, "0:59"},         {59.5, "1:00"},
        {65, "1:05"},    {3599.4, "59:59"}, {3599.5, "1:00:00"}, {3600, "1:00:00"},      {3661, "1:01:01"},
        {36000, "10:00:00"}, {-3, "0:00"},
    };
    for (const auto& [seconds, shown] : cases) EXPECT_EQ(VideoEstimateModel::duration(seconds), shown) << seconds;
}

// The saving is the part of the source that goes away: from 3 to 2 is a third, shown as 33. A
// source of 0 bytes gives 0 instead of a division by zero.
TEST(VideoEstimateModel, SavingPercentRoundsAndIsZeroWithoutASource) {
    struct Case {
        std::int64_t source, estimate;
        int percent;
    } const cases[] = {
        {1000, 995, 1},  // 0.5 % shows the pill
        {1000, 996, 0},  // 0.4 % does not
        {1000, 1000, 0}, {1000, 600, 40}, {1000, 0, 100}, {0, 0, 0}, {3, 2, 33},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VideoEstimateModel::savingPercent(c.source, c.estimate), c.percent) << c.source << " " << c.estimate;
}

TEST(VideoEstimateModel, NoFilesShowsOnlyTheInvitation) {
    const auto model = VideoEstimateModel::make({}, ToolOptions{}, {});
    EXPECT_TRUE(model.isEmpty);
    EXPECT_FALSE(model.isLoading);
    EXPECT_TRUE(model.lines.empty());
    EXPECT_EQ(VideoEstimateModel::emptyText(), "Add videos to see how big they’ll be.");
}

TEST(VideoEstimateModel, FourLinesAtMostWithTheCountOfTheRest) {
    // With 12 files, 4 get a line and the text counts the other 8. Up to 4 files there is no such
    // text.
    for (const auto& [count, more] : std::vector<std::pair<int, QString>>{{1, ""}, {4, ""}, {5, "…and 1 more"}, {12, "…and 8 more"}}) {
        const auto files = clips(count);
        VideoFactsMap entries;
        for (const auto& file : files) entries[file] = facts(1280, 720, 10, 5'000'000);
        const auto model = VideoEstimateModel::make(files, ToolOptions{}, entries);
        EXPECT_EQ(model.lines.size(), std::size_t(std::min(count, 4))) << count;
        EXPECT_EQ(model.more, more) << count;
        // The heading stays plain when every file has been read, however many have no line of
        // their own.
        EXPECT_EQ(model.totals.heading, "Total") << count;
    }
}

TEST(VideoEstimateModel, FilesBeingReadAreLeftOutOfTheTotals) {
    const auto files = clips(3);
    VideoFactsMap entries;
    entries[files[0]] = facts(1920, 1080, 65, 80'000'000);
    // Default facts are in the loading state, which is what turns the spinner on.
    entries[files[1]] = VideoFacts{};  // loading
    entries[files[2]] = failed("This video can’t be read.");
    const auto model = VideoEstimateModel::make(files, ToolOptions{}, entries);
    EXPECT_TRUE(model.isLoading);
    EXPECT_EQ(model.lines[1].state, VideoFacts::State::Loading);
    EXPECT_EQ(model.lines[2].state, VideoFacts::State::Failed);
    EXPECT_EQ(model.lines[2].failure, "This video can’t be read.");
    // The failed file is left out as well as the loading one, so only the first clip counts and
    // its 80,000,000 bytes are the whole source total.
    EXPECT_EQ(model.totals.heading, "Total of the 1 read so far");
    EXPECT_EQ(model.totals.sourceBytes, 80'000'000);

    // A file never loaded counts as reading for its line, but not for the spinner.
    const auto unknown = VideoEstimateModel::make({"/videos/new.mov"}, ToolOptions{}, {});
    EXPECT_FALSE(unknown.isLoading);
    EXPECT_EQ(unknown.lines[0].state, VideoFacts::State::Loading);
    EXPECT_EQ(unknown.totals.heading, "Total of the 0 read so far");
}

TEST(VideoEstimateModel, ALineGivesBothPicturesAsShownTheLengthAndBothSizes) {
    ToolOptions smaller;
    smaller.applyVideoPreset(VideoPreset::Smaller);
    const fs::path phone = "/videos/phone.mov";
    // The stored picture is 1920 by 1080 but quarter-turned, so both sizes are given upright, and
    // 59.5 seconds rounds to 1:00.
    const auto model = VideoEstimateModel::make({phone}, smaller, {{phone, facts(1920, 1080, 59.5, 90'000'000, true)}});
    ASSERT_EQ(model.lines.size(), 1u);
    EXPECT_EQ(model.lines[0].name, "phone.mov");
    EXPECT_EQ(model.lines[0].picture, "1080×1920 → 720×1280 · 1:00");
    EXPECT_EQ(model.lines[0].size, "90 MB");
    EXPECT_TRUE(model.lines[0].estimate.startsWith("≈ "));
    // The pill has a value only when there is a saving to show, and the next check dereferences
    // it.
    EXPECT_GE(model.totals.savingPercent, 1);
    EXPECT_EQ(*model.totals.pill, QStringLiteral("≈ %1% smaller").arg(model.totals.savingPercent));
    // Cutting two characters removes the sign and the space, as the total says the same amount in
    // words.
    EXPECT_EQ(model.totals.estimate, "about " + model.lines[0].estimate.mid(2));
}

TEST(VideoEstimateModel, NoFileIsEstimatedBiggerThanItIs) {
    // A tiny, long file: the planned bit rate would make it far bigger.
    const fs::path small = "/videos/small.mp4";
    // One million bytes over 600 seconds is only about 13 kbit/s. The estimate is held at the
    // source size, so the saving is 0 and no pill appears.
    const auto model = VideoEstimateModel::make({small}, ToolOptions{}, {{small, facts(1920, 1080, 600, 1'000'000)}});
    EXPECT_EQ(model.totals.estimateBytes, 1'000'000);
    EXPECT_EQ(model.totals.savingPercent, 0);
    EXPECT_FALSE(model.totals.pill.has_value());
}

TEST(VideoEstimateModel, TheEstimateFollowsTheOptions) {
    const fs::path clip = "/videos/clip.mp4";
    // 900 MB over 120 seconds is 60 Mbit/s. The source has to be this large, because estimates
    // held at its size would come out equal and the strict increase below would fail.
    const VideoFactsMap entries{{clip, facts(3840, 2160, 120, 900'000'000)}};
    // Starting from 0 also requires the first preset's estimate to be positive.
    std::int64_t previous = 0;
    for (VideoPreset preset : {VideoPreset::Smaller, VideoPreset::Balanced, VideoPreset::High}) {
        ToolOptions options;
        options.applyVideoPreset(preset);
        const auto model = VideoEstimateModel::make({clip}, options, entries);
        EXPECT_GT(model.totals.estimateBytes, previous);
        previous = model.totals.estimateBytes;
    }
}

TEST(VideoEstimateModel, OnlyTheFirst200FilesAreLoadedAndCounted) {
    const auto files = clips(201);
    VideoFactsMap entries;
    for (const auto& file : files) entries[file] = facts(640, 360, 5, 1'000'000);
    entries[files[200]] = VideoFacts{};  // beyond the cut: no spinner for it
    const auto model = VideoEstimateModel::make(files, ToolOptions{}, entries);
    EXPECT_EQ(VideoEstimateModel::filesToLoad(files).size(), 200u);
    EXPECT_FALSE(model.isLoading);
    // 200 files of 1,000,000 bytes each; the 201st adds nothing.
    EXPECT_EQ(model.totals.sourceBytes, 200'000'000);
    // Nothing is loading, yet the longer heading is used because 200 of the 201 chosen files are
    // counted.
    EXPECT_EQ(model.totals.heading, "Total of the 200 read so far");
}

}  // namespace
}  // namespace quarrix
