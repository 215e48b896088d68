/*
 * Answers questions about a picture's size, frames and timing from its libvips image, and converts
 * between such an image and packed RGBA bytes. A null Bitmap gives zero or empty values.
 * Animations and multi-page documents are both stacks of equal frames, and m_state->isPaged tells
 * which of the two a picture is.
 */
#include "platform/image/bitmap.h"

#include <cstring>

#include "platform/image/private/vips_runtime.h"

namespace quarrix::image {

int Bitmap::width() const { return m_state ? streamImage(*this).width() : 0; }

int Bitmap::height() const { return m_state ? frameHeight(streamImage(*this)) : 0; }

// A five-page TIFF kept whole gives 1 here and 5 from pageCount(); a five-frame GIF gives the
// reverse.
int Bitmap::frameCount() const {
    if (!m_state) return 0;
    return m_state->isPaged ? 1 : image::frameCount(streamImage(*this));
}

int Bitmap::pageCount() const {
    if (!m_state) return 0;
    return m_state->isPaged ? image::frameCount(streamImage(*this)) : 1;
}

Bitmap::LeftOut Bitmap::leftOut() const { return m_state ? m_state->leftOut : LeftOut::Nothing; }

std::vector<int> Bitmap::frameDelays() const {
    if (frameCount() <= 1) return {};
    const vips::VImage image = streamImage(*this);
    // An animation that stores no delays also gives an empty list, so callers can't count on one
    // entry per frame.
    if (image.get_typeof("delay") == 0) return {};
    return guarded(ImageFailure::Kind::Unreadable, [&] { return image.get_array_int("delay"); });
}

bool Bitmap::hasAlpha() const { return m_state && streamImage(*this).has_alpha(); }

std::filesystem::path Bitmap::sourceFile() const { return m_state ? m_state->source : std::filesystem::path(); }

Bitmap Bitmap::fromRgba(int width, int height, const std::vector<std::uint8_t>& pixels) {
    return guarded(ImageFailure::Kind::Unreadable, [&] {
        const std::size_t expected = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
        if (width <= 0 || height <= 0 || pixels.size() != expected)
            throw ImageFailure(ImageFailure::Kind::Unreadable, "pixel buffer does not match its size");
        // Copied because the caller's vector may be gone before the pixels are used. The VImage
        // made below takes over this reference.
        VipsImage* copied = vips_image_new_from_memory_copy(pixels.data(), pixels.size(), width, height, 4,
                                                             VIPS_FORMAT_UCHAR);
        if (!copied) throw vips::VError();
        vips::VImage image(copied);
        image = image.copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
        return makeBitmap(image, Access::Random);
    });
}

std::vector<std::uint8_t> Bitmap::rgba() const {
    if (!m_state) return {};
    return guarded(ImageFailure::Kind::Unreadable, [&] {
        vips::VImage image = firstFrame(randomAccessImage(*this));
        // Must come before the cast, which only clips: a 16-bit value of 1000 would become 255,
        // while this conversion scales it. It also turns grey into three bands, so that the alpha
        // added next is the fourth.
        if (image.interpretation() != VIPS_INTERPRETATION_sRGB) image = image.colourspace(VIPS_INTERPRETATION_sRGB);
        if (!image.has_alpha()) image = image.bandjoin_const({255});
        image = image.cast(VIPS_FORMAT_UCHAR);
        // Exactly the four bands the vector holds: a TIFF may carry several extra alpha channels.
        if (image.bands() > 4) image = image.extract_band(0, vips::VImage::option()->set("n", 4));
        // A single band labelled sRGB gets here as two, for example, and would not fill the rows.
        if (image.bands() != 4) throw ImageFailure(ImageFailure::Kind::Unreadable, "pixels are not RGBA");
        // Computed straight into the vector: a copy through libvips' own buffer would hold the
        // pixels twice at the peak (400 MB for a 50-megapixel picture).
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(image.width()) * image.height() * 4);
        // Borrows the vector's memory without owning it. The write below runs the pipeline, so
        // damaged pixel data may first show up there.
        vips::VImage target = vips::VImage::new_from_memory(pixels.data(), pixels.size(), image.width(),
                                                            image.height(), 4, VIPS_FORMAT_UCHAR);
        image.write(target);
        return pixels;
    });
}

}  // namespace quarrix::image
