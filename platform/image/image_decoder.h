// Decoding a picture file into an upright Bitmap plus the metadata a new file may carry over.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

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
// A multi-page TIFF keeps every page, stacked, when they share one size (the pages together are
// held to `maxPixels`); else its first page, and the Bitmap says what it left out.
Decoded decode(const std::filesystem::path& file, std::int64_t maxPixels);

// How many pages the file holds: those of a multi-page TIFF, 1 for any other picture (an
// animation's frames are not pages). Unreadable when the file is not a picture we read.
int pageCount(const std::filesystem::path& file);
// One page (0-based) of the file on its own, upright and in RGB, as decode reads a picture but
// without metadata: pages may differ in size. Refuses a page over `maxPixels` (TooLarge).
Bitmap decodePage(const std::filesystem::path& file, int page, std::int64_t maxPixels);

// Whether every pixel of the file, every frame of an animation, decodes without error: one pass,
// top to bottom, in little memory. A damaged picture may open fine and fail only when its pixels are read.
bool decodesCompletely(const std::filesystem::path& file);

// Decodes a picture held in memory (first frame only) completely, so the result no longer needs
// `bytes`; no metadata is carried. Refuses more than `maxPixels` pixels (TooLarge) before any
// pixel is decoded; anything that is not a picture we read, or damaged data, is Unreadable.
Bitmap decodeBytes(std::string_view bytes, std::int64_t maxPixels);

}  // namespace quarrix::image
