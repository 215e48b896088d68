#include "platform/image/pixel_operations.h"

#include <algorithm>
#include <cmath>

#include "platform/image/private/vips_runtime.h"

namespace quarrix::image {

namespace {

bool isGrey(const vips::VImage& image) {
    const auto interpretation = image.interpretation();
    return interpretation == VIPS_INTERPRETATION_B_W || interpretation == VIPS_INTERPRETATION_GREY16;
}

double maxAlpha(const vips::VImage& image) {
    const auto interpretation = image.interpretation();
    return interpretation == VIPS_INTERPRETATION_RGB16 || interpretation == VIPS_INTERPRETATION_GREY16 ? 65535.0
                                                                                                       : 255.0;
}

}  // namespace

Bitmap resized(const Bitmap& bitmap, int width, int height) {
    width = std::max(1, width);
    height = std::max(1, height);
    return guarded(ImageFailure::Kind::TooLarge, [&] {
        const auto& state = *bitmap.state();
        const auto options = [&] { return vips::VImage::option()->set("height", height)->set("size", VIPS_SIZE_FORCE); };
        // The pages of a document are scaled one by one just as an animation's frames are.
        const bool isStacked = frameCount(streamImage(bitmap)) > 1;
        if (!isStacked && state.isUntouchedDecode &&
            (state.sourceCodec == Codec::Jpeg || state.sourceCodec == Codec::WebP)) {
            // Back to the file: the decoder skips detail the result cannot show (a JPEG decodes
            // at 1/2, 1/4 or 1/8 in the frequency domain) and the rest is resampled exactly as
            // below. The file's orientation is applied by the thumbnailer on the way.
            // The loader itself must fail on damage: thumbnail_source does not pass its own
            // fail_on down to the loader it opens.
            vips::VImage image = vips::VImage::thumbnail_source(
                vips::VSource::new_from_file(state.source.c_str()), width,
                options()->set("fail_on", VIPS_FAIL_ON_ERROR)->set("option_string", "fail_on=error"));
            return makeBitmap(image, Access::Streamed, derivedOrigin(bitmap));
        }
        // Decoded pictures are upright already; any orientation field left is history.
        if (isStacked) {
            // Each frame on its own: scaling the stacked strip whole would blend the last row
            // of a frame with the first of the next, which then flickers at the bottom edge.
            const auto scale = [&](const vips::VImage& frame) {
                return frame.thumbnail_image(width, options()->set("no_rotate", true));
            };
            return makeBitmap(eachFrame(randomAccessImage(bitmap), scale), Access::Random, derivedOrigin(bitmap));
        }
        vips::VImage image = streamImage(bitmap).thumbnail_image(width, options()->set("no_rotate", true));
        return makeBitmap(image, accessOf(bitmap), derivedOrigin(bitmap));
    }, &bitmap);
}

Bitmap turned(const Bitmap& bitmap, Turn turn) {
    return guarded(ImageFailure::Kind::TooLarge, [&] {
        const auto apply = [turn](const vips::VImage& frame) {
            switch (turn) {
            case Turn::Left: return frame.rot(VIPS_ANGLE_D270);
            case Turn::Right: return frame.rot(VIPS_ANGLE_D90);
            case Turn::HalfTurn: return frame.rot(VIPS_ANGLE_D180);
            case Turn::FlipHorizontal: return frame.flip(VIPS_DIRECTION_HORIZONTAL);
            case Turn::FlipVertical: return frame.flip(VIPS_DIRECTION_VERTICAL);
            }
            return frame;
        };
        return makeBitmap(eachFrame(randomAccessImage(bitmap), apply), Access::Random, derivedOrigin(bitmap));
    }, &bitmap);
}

Bitmap flattened(const Bitmap& bitmap, Colour colour) {
    if (bitmap.isNull() || !bitmap.hasAlpha()) return bitmap;
    return guarded(ImageFailure::Kind::Unreadable, [&] {
        vips::VImage image = streamImage(bitmap);
        const bool isGreyColour = colour.red == colour.green && colour.green == colour.blue;
        if (isGrey(image) && !isGreyColour) image = image.colourspace(VIPS_INTERPRETATION_sRGB);
        const double scale = maxAlpha(image);
        const std::vector<double> background =
            isGrey(image) ? std::vector<double>{colour.red * scale}
                          : std::vector<double>{colour.red * scale, colour.green * scale, colour.blue * scale};
        vips::VImage flat = image.flatten(vips::VImage::option()->set("background", background)->set("max_alpha", scale));
        // flatten computes in floating point; keep the picture's own sample format.
        flat = flat.cast(image.format());
        return makeBitmap(flat, accessOf(bitmap), derivedOrigin(bitmap));
    });
}

Bitmap desaturated(const Bitmap& bitmap) {
    if (bitmap.isNull()) return bitmap;
    return guarded(ImageFailure::Kind::Unreadable, [&] {
        vips::VImage image = streamImage(bitmap);
        if (isGrey(image)) return bitmap;
        if (image.get_typeof(VIPS_META_ICC_NAME) != 0) {
            // Luminance is defined on sRGB values: bring wide-gamut pixels there first.
            image = image.icc_transform("srgb", vips::VImage::option()->set("embedded", true));
        }
        image = image.colourspace(image.format() == VIPS_FORMAT_USHORT ? VIPS_INTERPRETATION_GREY16
                                                                        : VIPS_INTERPRETATION_B_W);
        // An RGB profile would misdescribe grey pixels.
        image = image.copy();
        image.remove(VIPS_META_ICC_NAME);
        return makeBitmap(image, accessOf(bitmap), derivedOrigin(bitmap));
    });
}

bool hasTransparentPixel(const Bitmap& bitmap, int probeSide, int opaqueFrom) {
    if (bitmap.isNull() || !bitmap.hasAlpha()) return false;
    try {
        return guarded(ImageFailure::Kind::Unreadable, [&] {
            const vips::VImage image = randomAccessImage(bitmap);
            const double scale = std::min(static_cast<double>(probeSide) / std::max(image.width(), image.height()), 1.0);
            vips::VImage alpha = image.extract_band(image.bands() - 1);
            if (scale < 1) alpha = alpha.resize(scale);
            return alpha.min() * 255.0 / maxAlpha(image) < opaqueFrom;
        });
    } catch (const ImageFailure&) {
        return true;  // when in doubt, keep the alpha
    }
}

}  // namespace quarrix::image
