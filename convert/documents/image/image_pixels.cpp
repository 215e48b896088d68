/*
 * Runs operations over a whole picture's pixels, with two answers to an ImageFailure: flatten and
 * grayscale return the picture they were given, while rgbaPixels has nothing to fall back on and
 * throws a ToolError.
 */
#include <new>

#include "catalog/tool_error.h"
#include "convert/documents/image/image_ops.h"
#include "convert/documents/image/private/picture_errors.h"
#include "platform/image/image_failure.h"
#include "platform/image/pixel_operations.h"

namespace quarrix::ImageOps {

image::Bitmap flatten(const image::Bitmap& picture, const RgbaColor& colour) {
    try {
        return image::flattened(picture, image::Colour{colour.red, colour.green, colour.blue});
    } catch (const image::ImageFailure&) {
        // The picture comes back with its alpha, so a caller cannot take an opaque result for
        // granted.
        return picture;
    }
}

bool hasTransparency(const image::Bitmap& picture) {
    constexpr int probeSide = 512;
    constexpr int opaqueFrom = 250;
    return image::hasTransparentPixel(picture, probeSide, opaqueFrom);
}

image::Bitmap grayscale(const image::Bitmap& picture) {
    try {
        return image::desaturated(picture);
    } catch (const image::ImageFailure&) {
        return picture;
    }
}

std::vector<std::uint8_t> rgbaPixels(const image::Bitmap& picture) {
    try {
        return picture.rgba();
    } catch (const image::ImageFailure& failure) {
        // A damaged source shows here first; a picture made in memory fails only when its
        // pixels do not fit.
        throw pictureError(failure, picture, ToolError::tooLarge(sizeText(picture.width(), picture.height())));
    } catch (const std::bad_alloc&) {
        // The pixels take width × height × 4 bytes, 1.6 GB for 20000 × 20000. Running out of
        // memory arrives as bad_alloc, which the ImageFailure handler does not catch.
        throw ToolError::tooLarge(sizeText(picture.width(), picture.height()));
    }
}

}  // namespace quarrix::ImageOps
