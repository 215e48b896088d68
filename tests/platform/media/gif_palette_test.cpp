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

// The first of the palette's entries nearest to a colour, by looking at every one.
uint8_t nearestByHand(const GifPalette& palette, int red, int green, int blue) {
    int best = 0, bestDistance = 1 << 30;
    for (size_t i = 0; i < palette.size() / 3; ++i) {
        const int dr = red - palette[i * 3], dg = green - palette[i * 3 + 1], db = blue - palette[i * 3 + 2];
        if (const int d = dr * dr + dg * dg + db * db; d < bestDistance) {
            bestDistance = d;
            best = int(i);
        }
    }
    return uint8_t(best);
}

}  // namespace

TEST(GifFrameMapper, EveryPixelTakesTheFirstOfTheNearestEntries) {
    // Palettes with repeated entries and entries at equal distances from many colours (ties go to
    // the first), a lone entry, and a full random one; pixels everywhere in the cube, on the
    // palette's colours, and on both sides of every 8-level step.
    std::mt19937 random(11);
    GifPalette full;
    for (int i = 0; i < gifPaletteSize * 3; ++i) full.push_back(uint8_t(random()));
    GifPalette repeats;  // every entry the same colour but one: no cell keeps a short list
    for (int i = 0; i < 200; ++i) repeats.insert(repeats.end(), {100, 100, 100});
    repeats.insert(repeats.end(), {101, 100, 100});
    const std::vector<GifPalette> palettes{
        {0, 0, 0, 255, 255, 255},
        repeats,
        {10, 10, 10, 30, 10, 10, 10, 10, 10, 20, 200, 7, 20, 200, 7, 128, 128, 128},
        {77, 200, 3},
        full,
    };
    const int width = 64, height = 64;
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    for (size_t i = 0; i < pixels.size(); ++i) {
        const size_t pixel = i / 4;
        pixels[i] = pixel % 3 == 0 ? uint8_t(random()) : uint8_t((random() % 32) * 8 + (pixel % 2 ? 7 : 0));
    }
    for (size_t p = 0; p < 60; ++p)  // the full palette's own colours
        for (int c = 0; c < 3; ++c) pixels[p * 4 + size_t(2 - c)] = full[p * 3 + size_t(c)];
    for (const GifPalette& palette : palettes) {
        SCOPED_TRACE(palette.size() / 3);
        GifFrameMapper mapper(palette, width, height, 2);
        const std::vector<uint8_t>& indices = mapper.map(viewOf(pixels, width, height));
        size_t wrong = 0;
        for (size_t p = 0; p < indices.size(); ++p)
            wrong += indices[p] != nearestByHand(palette, pixels[p * 4 + 2], pixels[p * 4 + 1], pixels[p * 4]);
        EXPECT_EQ(wrong, 0u);
    }
}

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
