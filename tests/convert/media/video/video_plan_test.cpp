/*
 * Checks the arithmetic that turns a clip's facts and the chosen options into an output size,
 * frame rate, bitrates and estimated file size. No media is read: source and videoOptions build
 * the inputs by hand and VideoOps::plan is compared with worked values. Only the HEVC expectations
 * depend on the machine, since that codec may be unavailable.
 */
#include "convert/media/video/video_ops.h"

#include <gtest/gtest.h>

namespace quarrix {
namespace {

// Describes a clip of 60 seconds, the factor 60 in the size estimates. A bitrate of 0 means
// unknown, so the plan isn't limited by the source. Rotation and HDR are left for the tests to
// set.
VideoInfo source(double width, double height, double frameRate = 30, double bitrate = 0, int channels = 2) {
    VideoInfo info;
    info.duration = 60;
    info.naturalSize = {width, height};
    info.frameRate = frameRate;
    info.videoBitrate = bitrate;
    info.audioChannels = channels;
    return info;
}

// Sets the fields directly, so out-of-range qualities such as 3 reach the plan as they are.
ToolOptions videoOptions(double quality, VideoResolution resolution, VideoCodec codec = VideoCodec::H264,
                         bool keepAudio = true) {
    ToolOptions options;
    options.videoQuality = quality;
    options.videoResolution = resolution;
    options.videoCodec = codec;
    options.videoKeepAudio = keepAudio;
    return options;
}

TEST(VideoPlan, FullHDAtBalancedQuality) {
    const VideoInfo info = source(1920, 1080, 30, 20'000'000);
    const auto plan = VideoOps::plan(info, videoOptions(0.55, VideoResolution::P1080));
    // The factor is quality * 0.13 + 0.035, here 0.55 * 0.13 + 0.035 = 0.1065 bits per pixel. The
    // result, about 6.6 Mb/s, is below 0.9 of the source's 20 Mb/s, so no limit applies.
    const auto expectedBitrate = static_cast<int64_t>(0.1065 * 1920 * 1080 * 30);
    EXPECT_EQ(plan, (VideoOps::Plan{1920, 1080, VideoCodec::H264, 30, expectedBitrate, 128000, 2, false}));
    // Seconds times bits per second, times 0.125 for bytes, plus 1.5 percent: about 51.4 MB.
    EXPECT_EQ(VideoOps::estimatedSize(info, videoOptions(0.55, VideoResolution::P1080)),
              static_cast<int64_t>(60 * double(expectedBitrate + 128000) * 0.125 * 1.015));
}

TEST(VideoPlan, AStillSourceIsEstimatedAtItsOwnRateBelowTheLowestPlan) {
    // A slide held in 5 kb/s: the plan keeps its 200 kb/s floor, the estimate the source's rate.
    const VideoInfo slide = source(1920, 1080, 30, 5'000);
    const auto options = videoOptions(0.3, VideoResolution::P720);
    EXPECT_EQ(VideoOps::plan(slide, options).videoBitrate, 200'000);
    // The estimate uses the smaller source rate plus 96 kb/s of sound: 60 * 101000 * 0.125 * 1.015
    // gives 768862 bytes.
    EXPECT_EQ(VideoOps::estimatedSize(slide, options), static_cast<int64_t>(60 * double(5'000 + 96'000) * 0.125 * 1.015));
}

TEST(VideoPlan, Sizes) {
    struct Case {
        const char* name;
        VideoSize in;
        VideoResolution resolution;
        int width, height;
    };
    // Scaling comes before the rounding to even. In the last row 480 / 1000 = 0.48 turns 1001 into
    // 480.48, which becomes 480. The smallest side is 2, so a single pixel can't round down to
    // nothing.
    const Case cases[] = {
        {"4K to 1080p", {3840, 2160}, VideoResolution::P1080, 1920, 1080},
        {"portrait stored landscape", {1920, 1080}, VideoResolution::P720, 1280, 720},
        {"odd sizes round down to even", {721, 405}, VideoResolution::Original, 720, 404},
        {"never enlarged", {640, 360}, VideoResolution::P1080, 640, 360},
        {"one pixel becomes two", {1, 1}, VideoResolution::Original, 2, 2},
        {"halves round away from zero", {1001, 1000}, VideoResolution::P480, 480, 480},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto plan = VideoOps::plan(source(c.in.width, c.in.height), videoOptions(0.55, c.resolution));
        EXPECT_EQ(plan.width, c.width);
        EXPECT_EQ(plan.height, c.height);
    }
}

TEST(VideoPlan, FrameRatesQualityAndBitrateLimits) {
    // The order of the limits matters. A source of 300000 caps the plan at 270000; one of 100000
    // caps it at 90000, and the floor then lifts it to 200000, above the source itself. A high
    // frame rate is kept up to 120, but counts as no more than 75 when bits are worked out.
    struct Case {
        const char* name;
        double frameRate, sourceBitrate, quality;
        double plannedRate;
        int64_t bitrate;
    };
    // 640×360 = 230400 pixels.
    const Case cases[] = {
        {"no frame rate plans 30", 0, 0, 0.55, 30, int64_t(0.1065 * 230400 * 30)},
        {"one frame a second plans 30", 1, 0, 0.55, 30, int64_t(0.1065 * 230400 * 30)},
        {"240 is capped at 120, counted as 75", 240, 0, 0.55, 120, int64_t(0.1065 * 230400 * 75)},
        {"quality below 0.05 plans as 0.05", 30, 0, 0, 30, int64_t((0.05 * 0.13 + 0.035) * 640 * 360 * 30)},
        {"quality 3 plans as 1", 30, 0, 3, 30, int64_t(0.165 * 230400 * 30)},
        {"capped at 0.9 of the source, floored at 200000", 30, 300000, 1, 30, 270000},
        {"floor after cap", 30, 100000, 1, 30, 200000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto plan =
            VideoOps::plan(source(640, 360, c.frameRate, c.sourceBitrate), videoOptions(c.quality, VideoResolution::Original));
        EXPECT_DOUBLE_EQ(plan.frameRate, c.plannedRate);
        EXPECT_EQ(plan.videoBitrate, c.bitrate);
    }
}

TEST(VideoPlan, Sound) {
    struct Case {
        const char* name;
        int channels;
        double quality;
        bool keepAudio;
        // An empty value means no sound track. The channel count can't tell that: it stays 2 when
        // the sound of a stereo clip is left out.
        std::optional<int64_t> bitrate;
        int plannedChannels;
    };
    const Case cases[] = {
        {"mono at high quality", 1, 0.9, true, 80000, 1},
        {"six channels become two", 6, 0.3, true, 96000, 2},
        {"stereo at medium quality", 2, 0.4, true, 128000, 2},
        {"sound left out", 2, 0.9, false, std::nullopt, 2},
        {"no sound to keep", 0, 0.9, true, std::nullopt, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto plan = VideoOps::plan(source(640, 360, 30, 0, c.channels),
                                         videoOptions(c.quality, VideoResolution::Original, VideoCodec::H264, c.keepAudio));
        EXPECT_EQ(plan.audioBitrate, c.bitrate);
        EXPECT_EQ(plan.audioChannels, c.plannedChannels);
    }
    // Without sound the estimate must count the video bits alone.
    VideoInfo silent = source(640, 360, 30, 0, 0);
    const auto plan = VideoOps::plan(silent, videoOptions(0.55, VideoResolution::Original));
    EXPECT_EQ(VideoOps::estimatedSize(silent, videoOptions(0.55, VideoResolution::Original)),
              static_cast<int64_t>(60 * double(plan.videoBitrate) * 0.125 * 1.015));
}

TEST(VideoPlan, CodecAndHDR) {
    VideoInfo hdr = source(1920, 1080);
    hdr.isHDR = true;
    const auto h264 = VideoOps::plan(hdr, videoOptions(0.55, VideoResolution::Original, VideoCodec::H264));
    EXPECT_EQ(h264.codec, VideoCodec::H264);
    EXPECT_FALSE(h264.keepsHDR);

    const auto hevc = VideoOps::plan(hdr, videoOptions(0.55, VideoResolution::Original, VideoCodec::Hevc));
    // Without an HEVC encoder the plan falls back to H.264 and so gives up HDR too, even though
    // HEVC was asked for.
    if (VideoOps::hevcAvailable()) {
        EXPECT_EQ(hevc.codec, VideoCodec::Hevc);
        EXPECT_TRUE(hevc.keepsHDR);
        // HEVC needs 0.6 of H.264's bits for the same picture.
        EXPECT_EQ(hevc.videoBitrate, int64_t(0.1065 * 0.6 * 1920 * 1080 * 30));
    } else {
        EXPECT_EQ(hevc.codec, VideoCodec::H264);
        EXPECT_FALSE(hevc.keepsHDR);
    }
}

TEST(VideoPlan, QuarterTurnedDisplaySizeAndOutputExtension) {
    VideoInfo portrait = source(1920, 1080);
    portrait.isQuarterTurned = true;
    EXPECT_EQ(portrait.displaySize(), (VideoSize{1080, 1920}));
    // The plan works on the stored size, not the displayed one: 1920×1080 becomes 1280 wide, and
    // the player turns it.
    EXPECT_EQ(VideoOps::plan(portrait, videoOptions(0.55, VideoResolution::P720)).width, 1280);

    // The extension is matched without regard to case and returned in lower case. An MKV or a name
    // with no extension gives mp4.
    EXPECT_EQ(VideoOps::outputExtension("/a/clip.MOV"), "mov");
    EXPECT_EQ(VideoOps::outputExtension("/a/clip.mkv"), "mp4");
    EXPECT_EQ(VideoOps::outputExtension("/a/clip"), "mp4");
}

}  // namespace
}  // namespace quarrix
