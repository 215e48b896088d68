// Encoding a Bitmap into a picture file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/image/bitmap.h"
#include "platform/image/image_codec.h"
#include "platform/image/image_metadata.h"

namespace quarrix::image {

struct EncodeSettings {
    // 0…1, for the lossy codecs (JPEG, HEIF, WebP); none means the encoder's default. Values
    // outside the range are clamped.
    std::optional<double> quality;
    // Written where the format can hold it; without it the file gets no camera details, GPS or
    // captions (the colour profile always stays).
    const Metadata* metadata = nullptr;
    // How many cores a PNG without metadata may be compressed on: a large cut-out written alone
    // otherwise spends most of its time compressing on one core.
    int threads = 1;
};

// Writes `bitmap` to `destination` (created or replaced) as `codec`. The file is complete or
// gone: on any failure it is removed. Failures are WriteFailed, or Unreadable when it was the
// source's pixel data that turned out damaged while streaming into the encoder.
void encode(const Bitmap& bitmap, const std::filesystem::path& destination, Codec codec,
            const EncodeSettings& settings);

// The same encoding into memory. Without `settings.metadata` the bytes carry no metadata at all
// (no colour profile either: pictures encoded in memory are sRGB). Failures are WriteFailed, or
// Unreadable as above.
std::string encodeToMemory(const Bitmap& bitmap, Codec codec, const EncodeSettings& settings);

}  // namespace quarrix::image
