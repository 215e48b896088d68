// Animated GIF output: one palette for the whole animation (see gif_palette.h), or one per frame
// for pictures whose frames each bring their own, and each frame written as soon as it is added,
// so memory stays the size of one frame however long the animation. A frame is stored as the
// rectangle that changed since the frame before, with the pixels inside it that did not change
// left transparent where that makes it smaller, which keeps still backgrounds almost free.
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
    // The same for frames with see-through pixels (addSeeThrough), played `playCount` times (0:
    // endlessly). `palette` may be empty when every frame brings its own.
    GifWriter(const std::filesystem::path& path, int width, int height, const GifPalette& palette, int playCount);
    ~GifWriter();
    GifWriter(const GifWriter&) = delete;
    GifWriter& operator=(const GifWriter&) = delete;

    // Appends a frame of the writer's size, one palette index a pixel (as GifFrameMapper makes
    // them), shown for `delay` hundredths of a second (1…65535). Throws MediaFailure (WriteFailed).
    void add(const std::vector<uint8_t>& indices, int delay);
    // The same with the choice add() makes for itself made beforehand: whether the pixels that
    // keep the index they had in the frame before are left see-through.
    void add(const std::vector<uint8_t>& indices, int delay, bool unchangedSeeThrough);
    // That choice for `indices` following `previous` (empty for the first frame), both frames of
    // width × height. Safe on any thread, so a frame can be weighed while the one before it is
    // written. Throws MediaFailure (WriteFailed) for frames of another size.
    static bool keepsUnchangedSeeThrough(const std::vector<uint8_t>& previous, const std::vector<uint8_t>& indices,
                                         int width, int height);
    // Appends a frame whose pixels at index `clearIndex(palette)` are see-through, in the colours
    // of `ownPalette` (up to gifPaletteSize colours) or, when that is null, the writer's. A frame
    // that uncovers pixels the one before had drawn makes the one before be cleared after it
    // shows; any other frame is drawn over the one before. Throws MediaFailure (WriteFailed).
    void addSeeThrough(const std::vector<uint8_t>& indices, int delay, const GifPalette* ownPalette = nullptr);
    // The index of see-through pixels in frames drawn in `palette`: the one after its colours.
    static uint8_t clearIndex(const GifPalette& palette) { return uint8_t(palette.size() / 3); }
    // Writes the end of the file and closes it. Throws MediaFailure (WriteFailed).
    void finish();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace quarrix
