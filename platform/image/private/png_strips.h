// PNG compression spread over several cores. Deflate is one stream and zlib compresses it on one
// core, which makes a large PNG (a 12-megapixel cut-out) the slowest step of a whole tool. Here
// the rows are cut into strips, each strip is deflated on its own thread, and the pieces are
// joined into the single zlib stream a PNG holds: every strip but the last ends on a byte
// boundary (a sync flush), so the raw pieces follow one another, and their checksums combine.
// The file is what the libvips saver writes with its default settings (compression 6, no row
// filter, the pixel density in a pHYs chunk), the pixels identical.
#pragma once

#include <filesystem>

#include <vips/vips8>

namespace quarrix::image {

// Whether writePngInStrips can write `image` as the libvips saver would: 8-bit sRGB or grey,
// with or without alpha, and no colour profile to embed.
bool suitsPngStrips(const vips::VImage& image);

// Writes `image` (random access; suitsPngStrips) to `destination`, created or replaced, its
// strips compressed on up to `threads` threads. Throws vips::VError when the pixels cannot be
// computed, ImageFailure(WriteFailed) when the file cannot be written. A partial file is left
// for the caller to remove.
void writePngInStrips(const vips::VImage& image, const std::filesystem::path& destination, int threads);

}  // namespace quarrix::image
