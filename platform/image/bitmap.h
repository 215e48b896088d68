// A decoded picture: an immutable, cheaply copied handle on a libvips pipeline. Pixels are
// computed only when a picture is encoded or inspected, so a load → resize → save chain decodes
// the file once, streaming from top to bottom where it can.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

namespace quarrix::image {

class Bitmap {
public:
    struct State;  // defined in the private part of this layer

    Bitmap() = default;

    bool isNull() const { return !m_state; }
    int width() const;
    // The height of one frame: an animation's frames all share the picture's size.
    int height() const;
    // An animated GIF or WebP keeps all its frames; every other picture has one.
    int frameCount() const;
    // A multi-page TIFF keeps all its pages when they share one size; every other picture has
    // one. Pages, like frames, all share the picture's width and height.
    int pageCount() const;
    // What the picture leaves out of its file, for the tools to say so: nothing, the other pages
    // of a TIFF whose pages differ in size (only its first is kept), or the other frames of an
    // animated PNG (read as its first frame: libvips reads no PNG animation).
    enum class LeftOut { Nothing, PagesOfOtherSizes, PngAnimation };
    LeftOut leftOut() const;
    // How long each frame shows, in milliseconds; empty for a still picture.
    std::vector<int> frameDelays() const;
    // Whether the picture carries an alpha channel (not whether any pixel is see-through).
    bool hasAlpha() const;
    // The file the pixels were decoded from (through any operations since); empty for pictures
    // made in memory.
    std::filesystem::path sourceFile() const;

    // Packed 8-bit RGBA rows, top to bottom (of the first frame): for layers that hand pixels to
    // other libraries.
    static Bitmap fromRgba(int width, int height, const std::vector<std::uint8_t>& pixels);
    std::vector<std::uint8_t> rgba() const;

    const std::shared_ptr<const State>& state() const { return m_state; }
    explicit Bitmap(std::shared_ptr<const State> state) : m_state(std::move(state)) {}

private:
    std::shared_ptr<const State> m_state;
};

}  // namespace quarrix::image
