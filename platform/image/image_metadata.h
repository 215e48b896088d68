// Picture metadata: what a re-encoded picture may carry over from its source, and removal of
// metadata from a file without touching its pixels.
#pragma once

#include <filesystem>
#include <string>

#include "platform/image/image_codec.h"

namespace quarrix::image {

// The descriptive metadata of a decoded picture, ready to embed in a new file: the Exif block
// (camera, dates, GPS) with the orientation set to 1, because decoded pictures are upright, and
// without the embedded preview and pixel dimensions, which would describe the old pixels; and
// the IPTC datasets. XMP, comments and the like are not carried.
struct Metadata {
    std::string exif;  // TIFF-structured Exif block; empty when there is none
    std::string iptc;  // raw IPTC-IIM datasets; empty when there are none
    bool isEmpty() const { return exif.empty() && iptc.empty(); }
};

// Copies `source` to `destination` (created or replaced) with its Exif, IPTC, XMP and comments
// removed and the pixel data left byte for byte as it was. Only the orientation survives, so the
// picture still shows upright; the colour profile stays, being part of how the pixels look.
// The source is checked first to decode to the end, every frame and page of it: a lossless copy
// of a damaged picture would be just as damaged. A JPEG is read once for both.
enum class CleanCopy {
    Written,
    Damaged,        // nothing written: the source does not decode
    NotRewritable,  // nothing written: the format cannot be rewritten so; the caller re-encodes
};
CleanCopy copyWithoutMetadata(const std::filesystem::path& source, const std::filesystem::path& destination);

// Whether files of `codec` can be copied so at all (HEIF cannot: its metadata items sit among
// the picture's own boxes).
bool canCopyWithoutMetadata(Codec codec);

}  // namespace quarrix::image
