/*
 * Copies a borrowed BGRA picture into tightly packed memory of its own, either turned upright or
 * blended onto white, and lends that copy back out as a frame. Both copying methods read the
 * source through its stride, so row padding is left behind.
 */
#include "convert/media/gif/private/bgra_picture.h"

#include <cstring>

namespace quarrix {

namespace {

const uint8_t* pixelAt(const VideoFrame& picture, int x, int y) {
    // Widened before multiplying, so the offset into a large picture can't overflow int.
    return picture.planes[0] + size_t(y) * size_t(picture.strides[0]) + size_t(x) * 4;
}

}  // namespace

VideoFrame BgraPicture::frame(double presentationTime) const {
    VideoFrame view;
    view.format = PixelFormat::Bgra;
    view.width = width;
    view.height = height;
    view.planes[0] = pixels.data();
    view.strides[0] = width * 4;
    view.presentationTime = presentationTime;
    return view;
}

BgraPicture BgraPicture::upright(const VideoFrame& picture, int rotation) {
    const int w = picture.width;
    const int h = picture.height;
    const bool isQuarterTurn = rotation == 90 || rotation == 270;
    BgraPicture turned;
    turned.width = isQuarterTurn ? h : w;
    turned.height = isQuarterTurn ? w : h;
    // A quarter turn swaps the sides but not the pixel count, so w × h fits every rotation.
    turned.pixels.resize(size_t(w) * size_t(h) * 4);
    uint8_t* out = turned.pixels.data();
    if (rotation != 90 && rotation != 180 && rotation != 270) {
        for (int y = 0; y < h; ++y) std::memcpy(out + size_t(y) * w * 4, pixelAt(picture, 0, y), size_t(w) * 4);
        return turned;
    }
    for (int y = 0; y < turned.height; ++y) {
        for (int x = 0; x < turned.width; ++x, out += 4) {
            // Where the output pixel (x, y) comes from in the stored picture.
            int fromX = x, fromY = y;
            // Output (0, 0) comes from the stored bottom left (0, h - 1) at 90, and from the top
            // right (w - 1, 0) at 270.
            if (rotation == 90) fromX = y, fromY = h - 1 - x;
            else if (rotation == 180) fromX = w - 1 - x, fromY = h - 1 - y;
            else fromX = w - 1 - y, fromY = x;
            std::memcpy(out, pixelAt(picture, fromX, fromY), 4);
        }
    }
    return turned;
}

BgraPicture BgraPicture::overWhite(const VideoFrame& picture) {
    BgraPicture flat;
    flat.width = picture.width;
    flat.height = picture.height;
    flat.pixels.resize(size_t(flat.width) * size_t(flat.height) * 4);
    uint8_t* out = flat.pixels.data();
    for (int y = 0; y < flat.height; ++y) {
        const uint8_t* in = pixelAt(picture, 0, y);
        for (int x = 0; x < flat.width; ++x, in += 4, out += 4) {
            const unsigned alpha = in[3];
            // Adding 127 rounds to nearest: black at alpha 128 gives (0 + 255 × 127 + 127) / 255 =
            // 127.
            for (int c = 0; c < 3; ++c) out[c] = uint8_t((in[c] * alpha + 255 * (255 - alpha) + 127) / 255);
            out[3] = 255;
        }
    }
    return flat;
}

}  // namespace quarrix
