// Animated GIF output: each picture gets a palette of its own (up to 255 colours chosen for that
// picture, with dithering), and is written as soon as it is added, so memory stays the size of
// one frame however long the animation. Colour reduction is the slow part and needs nothing but
// the picture, so quantize() may run for several pictures at once on different threads while
// one writer takes the results in order.
#pragma once

#include "platform/media/media_types.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

namespace quarrix {

// A picture reduced to a palette: RGB triplets and one index per pixel, row by row.
struct PalettedPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> palette;  // 3 bytes a colour
    std::vector<uint8_t> indices;  // width × height
};

// Reduces a BGRA picture to a palette of its own. Alpha is ignored (GIF frames here are opaque).
// Throws MediaFailure (WriteFailed) when the quantizer fails or runs out of memory.
PalettedPicture quantizeForGif(const VideoFrame& picture);

class GifWriter {
public:
    // Creates the file for an endlessly looping animation of width × height pixels (each
    // 1…65535). Throws MediaFailure (WriteFailed).
    GifWriter(const std::filesystem::path& path, int width, int height);
    ~GifWriter();
    GifWriter(const GifWriter&) = delete;
    GifWriter& operator=(const GifWriter&) = delete;

    // Appends a picture of the writer's size, shown for `delay` hundredths of a second (1…65535).
    // Throws MediaFailure (WriteFailed).
    void add(const PalettedPicture& picture, int delay);
    // Writes the end of the file and closes it. Throws MediaFailure (WriteFailed).
    void finish();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace quarrix
