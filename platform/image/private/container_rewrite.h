// Byte-level rewrites of PNG and GIF files that drop their metadata blocks and copy everything
// that draws the picture (image data, palettes, transparency, colour, animation) unchanged.
// Exiv2 cannot write GIF and leaves PNG text chunks (author, comments…) in place.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quarrix::image {

// The PNG without text, time and Exif chunks; with `exifBlock` (a TIFF-structured Exif block)
// as its only metadata when given. None when the data is not a well-formed PNG.
std::optional<std::string> pngWithoutMetadata(std::string_view png, const std::string& exifBlock);

// The GIF without comments and application blocks other than animation looping and colour
// profiles. None when the data is not a well-formed GIF.
std::optional<std::string> gifWithoutMetadata(std::string_view gif);

}  // namespace quarrix::image
