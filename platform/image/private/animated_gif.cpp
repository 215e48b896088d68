/*
 * Writes a strip of stacked frames as a GIF, handling one frame at a time as packed pixels in
 * which 0 means see-through. A first pass gathers the distinct colours and so picks one of three
 * routes: one exact palette for the animation, an exact palette per frame, or one reduced palette.
 * A second pass turns pixels into palette indices and gives them to the writer with their delays.
 */
#include "platform/image/private/animated_gif.h"

#include "platform/image/image_failure.h"
#include "platform/image/private/vips_runtime.h"
#include "platform/media/gif_palette.h"
#include "platform/media/gif_writer.h"
#include "platform/media/media_failure.h"

#include <cmath>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace quarrix::image {

namespace {

// Alpha below this is see-through: GIF has no partial transparency.
constexpr uint8_t opaqueFrom = 128;

// 8-bit sRGB with alpha, whatever the picture was.
vips::VImage rgbaOf(vips::VImage image) {
    if (image.interpretation() != VIPS_INTERPRETATION_sRGB || image.format() != VIPS_FORMAT_UCHAR)
        image = image.colourspace(VIPS_INTERPRETATION_sRGB).cast(VIPS_FORMAT_UCHAR);
    // An opaque alpha band makes each pixel four bytes, the step in which frame() reads.
    if (image.bands() == 3) image = image.bandjoin_const({255});
    return image;
}

// Hands out frames from a single buffer: the next call of frame() overwrites what the last one
// returned, so be done with one frame before asking for another.
class FramePixels {
public:
    FramePixels(const vips::VImage& rgba, int frameHeight) : m_rgba(rgba), m_frameHeight(frameHeight) {}

    // Packed RGBA of frame `index`; see-through pixels read as 0.
    const std::vector<uint32_t>& frame(int index) {
        const vips::VImage area = m_rgba.extract_area(0, index * m_frameHeight, m_rgba.width(), m_frameHeight);
        size_t size = 0;
        // The block comes from GLib's allocator and has to go back through g_free, not delete.
        std::unique_ptr<uint8_t, decltype(&g_free)> bytes(static_cast<uint8_t*>(area.write_to_memory(&size)), &g_free);
        m_pixels.resize(size / 4);
        const uint8_t* at = bytes.get();
        for (uint32_t& pixel : m_pixels) {
            // Bit 24 marks an opaque pixel, so black packs to 0x01000000 and stays apart from
            // see-through 0; red gives 0x01FF0000.
            pixel = at[3] < opaqueFrom ? 0 : 1u << 24 | uint32_t(at[0]) << 16 | uint32_t(at[1]) << 8 | at[2];
            at += 4;
        }
        return m_pixels;
    }

private:
    vips::VImage m_rgba;
    int m_frameHeight;
    std::vector<uint32_t> m_pixels;
};

// The colours of a set of pixels in the order first seen, up to gifPaletteSize: none past that.
class ExactColours {
public:
    bool add(const std::vector<uint32_t>& pixels) {
        for (uint32_t pixel : pixels) {
            if (!pixel || m_index.count(pixel)) continue;
            // A full palette refuses only a new colour, as known ones were skipped above. From
            // then on m_fits stays false, whatever is added later.
            if (m_index.size() == size_t(gifPaletteSize)) return m_fits = false;
            m_index.emplace(pixel, uint8_t(m_index.size()));
        }
        return m_fits;
    }
    bool fits() const { return m_fits; }

    GifPalette palette() const {
        GifPalette colours(m_index.size() * 3);
        // The map iterates in no set order, so the stored index decides each colour's place.
        for (const auto& [pixel, index] : m_index) {
            colours[size_t(index) * 3] = uint8_t(pixel >> 16);
            colours[size_t(index) * 3 + 1] = uint8_t(pixel >> 8);
            colours[size_t(index) * 3 + 2] = uint8_t(pixel);
        }
        return colours;
    }

    void map(const std::vector<uint32_t>& pixels, std::vector<uint8_t>& indices) const {
        // See-through pixels get the first index past the colours: with three colours at 0 to 2,
        // that is 3. An opaque pixel that never went through add() makes at() throw.
        const auto clear = uint8_t(m_index.size());
        indices.resize(pixels.size());
        for (size_t i = 0; i < pixels.size(); ++i) indices[i] = pixels[i] ? m_index.at(pixels[i]) : clear;
    }

private:
    std::unordered_map<uint32_t, uint8_t> m_index;
    bool m_fits = true;
};

// The frame as the media layer's BGRA picture, for the quantizer; see-through pixels keep the
// colour last seen so they do not pull the palette towards black.
VideoFrame bgraPicture(const std::vector<uint32_t>& pixels, int width, int height, std::vector<uint8_t>& storage) {
    storage.resize(pixels.size() * 4);
    uint32_t last = 0;
    for (size_t i = 0; i < pixels.size(); ++i) {
        if (pixels[i]) last = pixels[i];
        storage[i * 4] = uint8_t(last);
        storage[i * 4 + 1] = uint8_t(last >> 8);
        storage[i * 4 + 2] = uint8_t(last >> 16);
        storage[i * 4 + 3] = 255;
    }
    VideoFrame picture;
    picture.format = PixelFormat::Bgra;
    picture.width = width;
    picture.height = height;
    // The picture only points into the caller's storage, so it is good until the next call refills
    // that.
    picture.planes[0] = storage.data();
    picture.strides[0] = width * 4;
    return picture;
}

// Milliseconds become GIF's hundredths of a second: 45 gives 5, 33 gives 3. Frames without a value
// of their own keep 10, a tenth of a second.
std::vector<int> centiseconds(const vips::VImage& animation, int frames) {
    std::vector<int> delays(size_t(frames), 10);
    if (animation.get_typeof("delay") == 0) return delays;
    const std::vector<int> milliseconds = animation.get_array_int("delay");
    for (size_t i = 0; i < delays.size() && i < milliseconds.size(); ++i)
        delays[i] = int(std::lround(milliseconds[i] / 10.0));
    return delays;
}

// Without a loop field the result is 0, which in libvips means repeating for ever.
int playCount(const vips::VImage& animation) {
    return animation.get_typeof("loop") == 0 ? 0 : animation.get_int("loop");
}

void write(const vips::VImage& animation, const std::filesystem::path& destination) {
    const int height = frameHeight(animation);
    const int frames = frameCount(animation);
    const int width = animation.width();
    // Each frame is read twice (colours, then pixels), one at a time, so memory stays the size of
    // a frame whatever the animation's length.
    FramePixels pixels(rgbaOf(animation), height);
    const std::vector<int> delays = centiseconds(animation, frames);

    ExactColours all;
    bool eachFits = true;
    for (int k = 0; k < frames && eachFits; ++k) {
        const auto& frame = pixels.frame(k);
        all.add(frame);
        // A frame is tried alone only once the shared set has overflowed; the frames before that
        // fitted together, so each also fits by itself. The first to fail alone ends the pass,
        // leaving only the reduced palette.
        if (!all.fits()) eachFits = ExactColours().add(frame);
    }

    std::vector<uint8_t> indices;
    if (all.fits()) {
        GifWriter writer(destination, width, height, all.palette(), playCount(animation));
        for (int k = 0; k < frames; ++k) {
            all.map(pixels.frame(k), indices);
            writer.addSeeThrough(indices, delays[size_t(k)]);
        }
        writer.finish();
    } else if (eachFits) {
        GifWriter writer(destination, width, height, {}, playCount(animation));
        for (int k = 0; k < frames; ++k) {
            // A new set for each frame starts its indices at 0 again; the first pass has shown
            // that it fits.
            ExactColours own;
            const auto& frame = pixels.frame(k);
            own.add(frame);
            own.map(frame, indices);
            const GifPalette palette = own.palette();
            writer.addSeeThrough(indices, delays[size_t(k)], &palette);
        }
        writer.finish();
    } else {
        std::vector<uint8_t> storage;
        GifPaletteBuilder builder;
        // The palette has to have seen every frame before the first one is mapped, hence two
        // loops.
        for (int k = 0; k < frames; ++k) builder.add(bgraPicture(pixels.frame(k), width, height, storage));
        GifPalette palette = builder.finish();
        GifFrameMapper mapper(palette, width, height);
        GifWriter writer(destination, width, height, palette, playCount(animation));
        const uint8_t clear = GifWriter::clearIndex(palette);
        for (int k = 0; k < frames; ++k) {
            const auto& frame = pixels.frame(k);
            indices = mapper.map(bgraPicture(frame, width, height, storage));
            // bgraPicture gave see-through pixels a borrowed opaque colour, so their indices are
            // replaced here, going by the packed frame.
            for (size_t i = 0; i < frame.size(); ++i)
                if (!frame[i]) indices[i] = clear;
            writer.addSeeThrough(indices, delays[size_t(k)]);
        }
        writer.finish();
    }
}

}  // namespace

void writeAnimatedGif(const vips::VImage& animation, const std::filesystem::path& destination) {
    try {
        write(animation, destination);
    } catch (const MediaFailure& failure) {
        throw ImageFailure::writeFailed(failure.detail(), failure.reason());
    }
}

}  // namespace quarrix::image
