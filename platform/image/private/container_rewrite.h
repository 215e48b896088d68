// Byte-level rewrites of JPEG, PNG, GIF and WebP files that drop their metadata blocks and copy
// everything that draws the picture (image data, tables, palettes, transparency, colour,
// animation) unchanged. Exiv2 cannot write GIF, leaves PNG text chunks (author, comments…) in
// place, and keeps a JPEG's extended XMP and the rest of its Photoshop block (thumbnail, paths).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quarrix::image {

// The PNG without text, time and Exif chunks; with `exifBlock` (a TIFF-structured Exif block)
// as its only metadata when given. None when the data is not a well-formed PNG.
std::optional<std::string> pngWithoutMetadata(std::string_view png, const std::string& exifBlock);

// The JPEG with only the segments that decide how it looks: the JFIF header, the ICC profile and
// Adobe's colour-transform marker, besides the tables, frame headers and scans; every other
// application segment (Exif, XMP and extended XMP, Photoshop, Ducky…) and every comment goes, and
// so does anything after the end marker (appended previews, maker trailers). With `exifBlock`
// (a TIFF-structured Exif block) as its only metadata when given. None when the data is not a
// well-formed JPEG.
std::optional<std::string> jpegWithoutMetadata(std::string_view jpeg, const std::string& exifBlock);

// The WebP with its EXIF chunk holding the TIFF structure directly, as the container defines it,
// rather than after the "Exif\0\0" that heads a JPEG's Exif segment (libvips' saver writes the
// block as a JPEG holds it, and readers then warn of an improper header). The bytes come back
// unchanged when that chunk is bare already or absent, or the data is not a well-formed WebP.
std::string webpWithBareExif(std::string webp);

// The GIF without comments and application blocks other than animation looping and colour
// profiles. None when the data is not a well-formed GIF.
std::optional<std::string> gifWithoutMetadata(std::string_view gif);

}  // namespace quarrix::image
