// Animated GIF output: one palette for the whole animation (see gif_palette.h), and each frame
// written as soon as it is added, so memory stays the size of one frame however long the
// animation. A frame is stored as the rectangle that changed since the frame before, with the
// pixels inside it that did not change left transparent, which keeps still backgrounds almost
// free.
#pragma once

#include "platform/media/gif_palette.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

namespace quarrix {

class GifWriter {
public:
    // Creates the file for an endlessly looping animation of width × height pixels (each
    // 1…65535) in the colours of `palette`. Throws MediaFailure (WriteFailed).
    GifWriter(const std::filesystem::path& path, int width, int height, const GifPalette& palette);
    ~GifWriter();
    GifWriter(const GifWriter&) = delete;
    GifWriter& operator=(const GifWriter&) = delete;

    // Appends a frame of the writer's size, one palette index a pixel (as GifFrameMapper makes
    // them), shown for `delay` hundredths of a second (1…65535). Throws MediaFailure (WriteFailed).
    void add(const std::vector<uint8_t>& indices, int delay);
    // Writes the end of the file and closes it. Throws MediaFailure (WriteFailed).
    void finish();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace quarrix
