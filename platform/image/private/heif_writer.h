// HEIC written through libheif itself. libvips' saver hands x265 no speed preset, so every photo
// went through x265's slow search, and no thread count either, so each of several pictures in a
// batch started a pool of one thread per core. Here both are ours to choose.
#pragma once

#include <string>

#include <vips/vips8>

namespace quarrix::image {

struct HeifSettings {
    int quality = 50;  // 1…100, libheif's lossy quality
    // Written as the file's colour profile when the picture carries one.
    bool keepsProfile = true;
    // A TIFF-structured Exif block to attach; none when empty.
    std::string exif;
};

// Whether libheif on this machine has an HEVC encoder.
bool canEncodeHeif();

// The picture (its first frame; any band layout libvips can turn into sRGB) as the bytes of an
// HEIC file: 8-bit, colour at half resolution, alpha kept when present. libheif failures are
// ImageFailure WriteFailed; a failure of the picture's own pipeline while its rows are pulled
// leaves as vips::VError, for the caller to tell a damaged source from a failed encoder.
std::string encodeHeif(const vips::VImage& image, const HeifSettings& settings);

}  // namespace quarrix::image
