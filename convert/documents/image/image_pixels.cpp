#include <new>

#include "catalog/tool_error.h"
#include "convert/documents/image/image_ops.h"
#include "platform/image/image_failure.h"
#include "platform/image/pixel_operations.h"

namespace quarrix::ImageOps {

image::Bitmap flatten(const image::Bitmap& picture, const RgbaColor& colour) {
    try {
        return image::flattened(picture, image::Colour{colour.red, colour.green, colour.blue});
    } catch (const image::ImageFailure&) {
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
        if (failure.kind() == image::ImageFailure::Kind::TooLarge)
            throw ToolError::tooLarge(sizeText(picture.width(), picture.height()));
        if (failure.kind() == image::ImageFailure::Kind::Unreadable && !picture.sourceFile().empty())
            throw ToolError::unreadable(picture.sourceFile().filename().string());
        throw;
    } catch (const std::bad_alloc&) {
        throw ToolError::tooLarge(sizeText(picture.width(), picture.height()));
    }
}

}  // namespace quarrix::ImageOps
