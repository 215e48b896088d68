// The link between the catalog's ImageFormat and the picture layer's codecs, for the engine only.
#pragma once

#include "catalog/option_enums.h"
#include "platform/image/image_codec.h"

namespace quarrix::ImageOps {

inline image::Codec codecFor(ImageFormat format) {
    switch (format) {
    case ImageFormat::Png: return image::Codec::Png;
    case ImageFormat::Jpg: return image::Codec::Jpeg;
    case ImageFormat::Heic: return image::Codec::Heif;
    case ImageFormat::Webp: return image::Codec::WebP;
    case ImageFormat::Tiff: return image::Codec::Tiff;
    case ImageFormat::Gif: return image::Codec::Gif;
    case ImageFormat::Bmp: return image::Codec::Bmp;
    }
    return image::Codec::Png;
}

inline constexpr RgbaColor opaqueWhite{1, 1, 1, 1};

}  // namespace quarrix::ImageOps
