/*
 * Works out and applies size changes and turns. targetSize makes an unrounded size from the resize
 * options, or none when the picture should stay as it is; resize checks a size, rounds it and
 * scales to it. When the image layer fails, resize and transform give pictureError the failure
 * together with a tooLarge error that names the size.
 */
#include <cmath>

#include "catalog/tool_error.h"
#include "convert/documents/image/image_ops.h"
#include "convert/documents/image/private/picture_errors.h"
#include "platform/image/image_failure.h"
#include "platform/image/pixel_operations.h"

namespace quarrix::ImageOps {

image::Bitmap resize(const image::Bitmap& picture, ImageSize size) {
    const double width = size.width;
    const double height = size.height;
    // Checked while still double, because converting an infinite or far too large value to int is
    // undefined. NaN needs the isfinite test: each comparison with it is false, so the limits
    // alone would let it through.
    if (!std::isfinite(width) || !std::isfinite(height) || width > maxSide || height > maxSide ||
        width * height > static_cast<double>(maxPixels))
        throw ToolError::tooLarge(sizeText(width, height));
    // Clamp to 1 px: a 3000×2 strip scaled by 0.1 would otherwise round to zero height.
    const int roundedWidth = std::max(1, static_cast<int>(std::round(width)));
    const int roundedHeight = std::max(1, static_cast<int>(std::round(height)));
    try {
        return image::resized(picture, roundedWidth, roundedHeight);
    } catch (const image::ImageFailure& failure) {
        throw pictureError(failure, picture, ToolError::tooLarge(sizeText(roundedWidth, roundedHeight)));
    }
}

std::optional<ImageSize> targetSize(const image::Bitmap& picture, ResizeMode mode, int pixels, int percent,
                                    Enlargement enlargement) {
    const double width = picture.width();
    const double height = picture.height();
    if (width <= 0 || height <= 0) return std::nullopt;
    // The factor is relative to the present size: 4000 × 3000 with LongestSide 1000 gives 1000 /
    // 4000 = 0.25, so 1000 × 750. The sides are doubles and the percentage is divided by 100.0,
    // since whole-number division would turn 50 % into 0.
    double factor = 0;
    switch (mode) {
    case ResizeMode::LongestSide: factor = pixels / std::max(width, height); break;
    case ResizeMode::Width: factor = pixels / width; break;
    case ResizeMode::Height: factor = pixels / height; break;
    case ResizeMode::Percent: factor = percent / 100.0; break;
    }
    // A request for 0 or fewer pixels or percent ends here as a factor not above 0. A tiny change
    // does too: 4000 to 4003 pixels is a factor of 1.00075, within 0.001 of 1.
    if (!(factor > 0) || std::abs(factor - 1) <= 0.001 || (factor > 1 && enlargement == Enlargement::Forbidden))
        return std::nullopt;
    return ImageSize{factor * width, factor * height};
}

image::Bitmap transform(const image::Bitmap& picture, TransformAction action) {
    const auto turn = [action] {
        switch (action) {
        case TransformAction::RotateLeft: return image::Turn::Left;
        case TransformAction::RotateRight: return image::Turn::Right;
        case TransformAction::Rotate180: return image::Turn::HalfTurn;
        case TransformAction::FlipHorizontal: return image::Turn::FlipHorizontal;
        case TransformAction::FlipVertical: return image::Turn::FlipVertical;
        }
        // Reached only by a value outside the enumerators; the switch has no default, so this
        // gives the lambda a result on that path.
        return image::Turn::HalfTurn;
    }();
    try {
        return image::turned(picture, turn);
    } catch (const image::ImageFailure& failure) {
        throw pictureError(failure, picture, ToolError::tooLarge(sizeText(picture.width(), picture.height())));
    }
}

}  // namespace quarrix::ImageOps
