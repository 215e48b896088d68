// Mapping animation frames onto a shared palette, on one thread or on bands of rows.
#include "platform/media/gif_palette.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace quarrix {

namespace {

VideoFrame viewOf(const std::vector<uint8_t>& pixels, int width, int height) {
    VideoFrame frame;
    frame.width = width;
    frame.height = height;
    frame.planes[0] = pixels.data();
    frame.strides[0] = width * 4;
    return frame;
}

}  // namespace

TEST(GifFrameMapper, BandsOfRowsGiveTheIndicesOfOneThread) {
    // An odd size, so the bands are uneven; frames that drift a little (kept indices), a little
    // more in one corner (redrawn there), then a cut (everything redrawn).
    const int width = 37, height = 71;
    std::mt19937 random(7);
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    for (auto& byte : pixels) byte = uint8_t(random());
    std::vector<std::vector<uint8_t>> frames{pixels};
    for (int step = 1; step <= 2; ++step) {
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(pixels[i] + (random() % 5) - 2);
        for (int y = 0; y < height / 3; ++y)
            for (int x = 0; x < width / 2; ++x) pixels[(size_t(y) * width + x) * 4] ^= 0x40;
        frames.push_back(pixels);
    }
    for (auto& byte : pixels) byte = uint8_t(random());
    frames.push_back(pixels);

    GifPaletteBuilder colours;
    for (const auto& frame : frames) colours.add(viewOf(frame, width, height));
    const GifPalette palette = colours.finish();
    GifFrameMapper alone(palette, width, height, 1);
    GifFrameMapper banded(palette, width, height, 4);
    for (size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(i);
        const std::vector<uint8_t> expected = alone.map(viewOf(frames[i], width, height));
        EXPECT_EQ(banded.map(viewOf(frames[i], width, height)), expected);
    }
}

}  // namespace quarrix
