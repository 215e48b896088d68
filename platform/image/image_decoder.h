// Decoding a picture file into an upright Bitmap plus the metadata a new file may carry over.
#pragma once

#include <cstdint>
#include <filesystem>

#include "platform/image/bitmap.h"
#include "platform/image/image_metadata.h"

namespace quarrix::image {

struct Decoded {
    Bitmap bitmap;
    Metadata metadata;
};

// Reads the header, refuses a picture of more than `maxPixels` pixels (TooLarge, before any
// pixel is decoded), applies the orientation tag in the same decode, and brings CMYK and other
// non-RGB colour through its ICC profile to sRGB. Pixels are decoded lazily, top to bottom,
// when the result is encoded. Damaged data fails as Unreadable, at the latest when encoding.
Decoded decode(const std::filesystem::path& file, std::int64_t maxPixels);

// Reads every pixel of `bitmap` once, top to bottom, keeping none; throws ImageFailure
// Unreadable when the data is damaged or ends early. For pictures whose file is passed on as it
// is (a JPEG embedded in a PDF by its own bytes), which nothing else would ever decode.
void verifyDecodes(const Bitmap& bitmap);

}  // namespace quarrix::image
