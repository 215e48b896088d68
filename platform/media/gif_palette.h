// Colours for an animated GIF. Every frame shares one palette, chosen once from the colours of
// all the frames, and each pixel takes its nearest colour without dithering. Both keep the
// indices of an unchanged area identical from frame to frame, which is what lets the writer
// store only the part of a frame that changed and leave the rest transparent: a palette of each
// frame's own, or an error-diffusing dither, changes almost every index of every frame.
#pragma once

#include "platform/media/media_types.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace quarrix {

// Up to gifPaletteSize colours as RGB triplets. The last of a GIF's 256 indices stays free: the
// writer marks unchanged pixels with it.
constexpr int gifPaletteSize = 255;
using GifPalette = std::vector<uint8_t>;

// Collects the colours of an animation's frames (BGRA pictures, alpha ignored) and picks the
// palette that serves them best. Throws MediaFailure (WriteFailed) when the quantizer fails.
class GifPaletteBuilder {
public:
    GifPaletteBuilder();
    ~GifPaletteBuilder();
    GifPaletteBuilder(const GifPaletteBuilder&) = delete;
    GifPaletteBuilder& operator=(const GifPaletteBuilder&) = delete;

    void add(const VideoFrame& picture);
    // At least one picture must have been added. `threads` (at most two are taken) speed up the
    // search for the palette; OpenMP threads beyond two mostly spin while they wait.
    GifPalette finish(int threads = 1);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// Maps the frames of one animation, in order, onto a palette. A pixel whose colour stays within
// a few levels of the colour it was last drawn from keeps its index, so the noise of a
// compressed video's still background does not redraw it in every frame. Each pixel depends only
// on itself, so bands of rows can be mapped on `threads` threads at once, to the same indices.
class GifFrameMapper {
public:
    // Throws MediaFailure (WriteFailed) for an empty or oversized palette or a size under 1.
    GifFrameMapper(const GifPalette& palette, int width, int height, int threads = 1);
    ~GifFrameMapper();
    GifFrameMapper(const GifFrameMapper&) = delete;
    GifFrameMapper& operator=(const GifFrameMapper&) = delete;

    // One palette index a pixel, row by row, for a BGRA picture of the mapper's size; valid until
    // the next call. Throws MediaFailure (WriteFailed) for a picture of another size or format.
    const std::vector<uint8_t>& map(const VideoFrame& picture);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace quarrix
