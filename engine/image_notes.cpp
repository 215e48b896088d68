/*
 * Words the warnings about what a written picture loses, from the bitmap's own record and the
 * chosen format. What the bitmap already lists as left out is reported ahead of what the format
 * cannot hold. An empty optional means nothing to say, and joining passes the other note through
 * unchanged.
 */
#include "engine/image_notes.h"

#include "convert/documents/image/image_ops.h"

namespace quarrix {

namespace {

std::string formatName(ImageFormat format) {
    return format == ImageFormat::Jpg ? "JPEG" : std::string(title(format));
}

}  // namespace

std::optional<std::string> leftOutNote(const image::Bitmap& picture, ImageFormat format) {
    switch (picture.leftOut()) {
    case image::Bitmap::LeftOut::PagesOfOtherSizes: return "First page only: its pages differ in size";
    case image::Bitmap::LeftOut::PngAnimation: return "First frame only: the animation of a PNG can’t be kept";
    case image::Bitmap::LeftOut::Nothing: break;
    }
    // Pages are tested before frames: three pages written as TIFF pass this check, as PNG they
    // return here.
    if (picture.pageCount() > 1 && format != ImageFormat::Tiff)
        return "First page only: " + formatName(format) + " holds one page";
    if (picture.frameCount() > 1 && format != ImageFormat::Gif && format != ImageFormat::Webp)
        return "First frame only: " + formatName(format) + " holds no animation";
    return std::nullopt;
}

std::optional<std::string> filledTransparencyNote(const image::Bitmap& picture, ImageFormat format) {
    if (supportsAlpha(format) || !ImageOps::hasTransparency(picture)) return std::nullopt;
    return "Transparency filled with white; choose PNG to keep it";
}

std::optional<std::string> joinedNotes(std::optional<std::string> first, std::optional<std::string> second) {
    if (!first) return second;
    if (!second) return first;
    return *first + " · " + *second;
}

}  // namespace quarrix
