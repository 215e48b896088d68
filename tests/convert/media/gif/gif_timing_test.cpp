// The arithmetic of both GIF conversions: sampling, delays and sizes.
#include "convert/media/gif/media_ops.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace quarrix {

using MediaOps::PixelSize;

// The frame count is the duration times the clamped rate, cut down to whole frames but at least
// one: 3.9 s at 1 fps gives 3, and 0.01 s at 10 fps would give none without that floor. Rates are
// held to 1 to 50, widths to 16 to 4096.
TEST(GifTiming, SamplingClampsRateAndWidthAndTakesWholeFrames) {
    struct Case {
        const char* name;
        double duration;
        int64_t fps, width;
        int rate;
        int64_t count;
        int clampedWidth;
    };
    const Case cases[] = {
        {"half a second at 10 fps", 0.5, 10, 320, 10, 5, 320},
        {"a hundredth of a second still gives a frame", 0.01, 10, 320, 10, 1, 320},
        {"fps 0 is 1", 3.9, 0, 480, 1, 3, 480},
        {"fps 60 is 50", 1, 60, 480, 50, 50, 480},
        {"width 8 is 16", 1, 15, 8, 15, 15, 16},
        {"width 10000 is 4096", 1, 15, 10000, 15, 15, 4096},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto sampling = MediaOps::gifSampling(c.duration, c.fps, c.width);
        EXPECT_EQ(sampling.rate, c.rate);
        EXPECT_EQ(sampling.count, c.count);
        EXPECT_EQ(sampling.width, c.clampedWidth);
    }
}

// A GIF counts delays in whole hundredths. At 30 fps the frames end at 3.33, 6.67 and 10, rounded
// to 3, 7 and 10, so the delays are 3, 4 and 3.
TEST(GifTiming, DelaysAddUpWithoutDrift) {
    std::vector<int> delays;
    for (int64_t frame = 0; frame < 30; ++frame) delays.push_back(MediaOps::gifDelay(frame, 30));
    EXPECT_EQ((std::vector<int>{delays.begin(), delays.begin() + 6}), (std::vector<int>{3, 4, 3, 3, 4, 3}));
    EXPECT_EQ(std::accumulate(delays.begin(), delays.end(), 0), 100);
    // At 7 fps a fixed delay of 14 would make three seconds last only 294 hundredths.
    for (const int rate : {1, 7, 10, 24, 50}) {
        SCOPED_TRACE(rate);
        int total = 0;
        for (int64_t frame = 0; frame < rate * 3; ++frame) total += MediaOps::gifDelay(frame, rate);
        EXPECT_EQ(total, 300);
    }
}

// A GIF's sides may be odd, as 853 shows, but video sides are rounded down to even numbers and
// stay at least 2.
TEST(GifTiming, SizesFitTheBoxAndVideoSidesAreEven) {
    EXPECT_EQ(MediaOps::gifFrameSize({1920, 1080}, 320), (PixelSize{320, 180}));
    EXPECT_EQ(MediaOps::gifFrameSize({1080, 1920}, 480), (PixelSize{480, 853}));
    // A very tall video is held by the height limit of four widths.
    EXPECT_EQ(MediaOps::gifFrameSize({100, 4000}, 100), (PixelSize{10, 400}));
    EXPECT_EQ(MediaOps::gifFrameSize({160, 90}, 480), (PixelSize{160, 90})) << "never enlarged";

    EXPECT_EQ(MediaOps::videoSizeForGif({3, 5}), (PixelSize{2, 4}));
    EXPECT_EQ(MediaOps::videoSizeForGif({1, 1}), (PixelSize{2, 2}));
    EXPECT_EQ(MediaOps::videoSizeForGif({100, 100}), (PixelSize{100, 100}));
}

// These durations are in seconds, unlike the hundredths of gifDelay. 0.02 is kept as it is, while
// 0.01 already counts as too short.
TEST(GifTiming, MissingAndTinyDelaysPlayForATenth) {
    EXPECT_DOUBLE_EQ(MediaOps::gifFrameDuration(0), 0.1);
    EXPECT_DOUBLE_EQ(MediaOps::gifFrameDuration(0.01), 0.1);
    EXPECT_DOUBLE_EQ(MediaOps::gifFrameDuration(0.02), 0.02);
    EXPECT_DOUBLE_EQ(MediaOps::gifFrameDuration(0.5), 0.5);
}

}  // namespace quarrix
