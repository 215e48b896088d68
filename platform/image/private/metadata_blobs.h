// How Metadata travels in and out of libvips pictures (its "exif-data" and "iptc-data" fields).
#pragma once

#include <vips/vips8>

#include "platform/image/image_codec.h"
#include "platform/image/image_metadata.h"

namespace quarrix::image {

// The metadata of a freshly loaded picture, cleaned as Metadata describes. Damaged metadata is
// dropped, never an error: the pixels are what the user came for.
Metadata carriedMetadata(const vips::VImage& loaded);

// Removes every metadata field from `image` (a private copy) and puts in `metadata`, in the form
// the saver for `codec` writes. The colour profile is kept.
void replaceMetadata(vips::VImage& image, const Metadata& metadata, Codec codec);

// The Exif block for a saver that takes it as it is (HEIC): the kept block, which is already
// upright, or else one that holds only the upright orientation, so readers that look at Exif
// rather than the container's own rotation see the picture as it is stored.
std::string uprightExif(const Metadata& metadata);

}  // namespace quarrix::image
