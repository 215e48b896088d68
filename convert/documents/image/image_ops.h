// ImageOps: the raster image engine. Stateless operations that decode a picture upright, encode
// it in one of the output formats, remove its metadata without re-encoding, resize, turn, flip,
// flatten and desaturate it. They run on the caller's thread, choose no output names and report
// no progress; errors are ToolError with the name of the file concerned.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "catalog/option_enums.h"
#include "platform/image/bitmap.h"
#include "platform/image/image_metadata.h"

namespace quarrix::ImageOps {

// The largest picture, in pixels, that is decoded or that a resize may produce.
inline constexpr std::int64_t maxPixels = 500'000'000;
// The longest side a resize may produce.
inline constexpr double maxSide = 65535;

// A decoded picture, upright, with the metadata a re-encode may carry over (see image::Metadata).
struct LoadedImage {
    image::Bitmap image;
    image::Metadata metadata;
};

struct ImageSize {
    double width = 0;
    double height = 0;
    bool operator==(const ImageSize&) const = default;
};

enum class Enlargement { Forbidden, Allowed };

// Throws ToolError::unreadable(file name), or tooLarge over `pixelLimit` (before decoding).
LoadedImage load(const std::filesystem::path& file, std::int64_t pixelLimit = maxPixels);
// The pages of a multi-page TIFF (1 for any other picture), and one of them on its own, upright:
// for a PDF page each, whatever their sizes. Throw as load does.
int pageCount(const std::filesystem::path& file);
image::Bitmap loadPage(const std::filesystem::path& file, int page, std::int64_t pixelLimit = maxPixels);
// Decodes every pixel of the file once, keeping none: for a picture that is passed on as it is.
// Throws ToolError::unreadable(file name) when its data is damaged or cut short.
void verifyDecodes(const std::filesystem::path& file);

// Writes `image` to `destination` as `format`: flattened on white when the format has no alpha,
// `quality` (clamped to 0…1) where the format is lossy, `metadata` where the format holds it,
// orientation 1. Throws ToolError::writeFailed(destination name) with no file left behind, or
// unreadable(source name) when the source's pixels turn out damaged while encoding. A PNG may be
// compressed on up to `threads` cores.
void write(const image::Bitmap& image, const std::filesystem::path& destination, ImageFormat format,
           std::optional<double> quality, const image::Metadata* metadata, int threads = 1);

// The picture on an opaque colour; the input when it has no alpha.
image::Bitmap flatten(const image::Bitmap& image, const RgbaColor& colour);

// A copy of `source` at `destination` without its metadata but its orientation: byte for byte
// where the format allows, else re-encoded at full quality. Throws unreadable, writeFailed, or
// unsupported for a format that can be neither rewritten nor encoded.
void stripMetadata(const std::filesystem::path& source, const std::filesystem::path& destination);

// Scales to `size` rounded to whole pixels (at least 1). Throws tooLarge ("W × H pixels") over
// maxSide a side or maxPixels in all, or for a size that is not finite; unreadable(source name)
// when the picture's file turns out damaged.
image::Bitmap resize(const image::Bitmap& image, ImageSize size);

// The size a resize should produce, unrounded; none when the picture keeps its size (a factor
// not above 0, within 0.001 of 1, or above 1 while enlarging is forbidden).
std::optional<ImageSize> targetSize(const image::Bitmap& image, ResizeMode mode, int pixels, int percent,
                                    Enlargement enlargement);

// A quarter turn or a flip. Throws tooLarge when the turned picture cannot be made, unreadable
// (source name) when the picture's file turns out damaged.
image::Bitmap transform(const image::Bitmap& image, TransformAction action);

// Whether a copy at most 512 pixels on its long side has a pixel with alpha below 250.
bool hasTransparency(const image::Bitmap& image);

// Desaturated by luminance, alpha kept.
image::Bitmap grayscale(const image::Bitmap& image);

bool hasAlpha(const image::Bitmap& image);

// The picture's pixels as packed 8-bit RGBA rows, top to bottom, alpha not premultiplied.
// Decoding is lazy, so this is where a damaged file shows: ToolError::unreadable with the source's
// name. Pixels that cannot be held in memory: tooLarge.
std::vector<std::uint8_t> rgbaPixels(const image::Bitmap& image);

// The formats this machine really encodes, in declaration order; also installs the probe behind
// writableImageFormats() (call this before anything reads that list).
const std::vector<ImageFormat>& writableFormats();
// Whether this machine encodes `format`; probes that format's encoder alone (the HEVC encoder is
// slow to start, so a JPEG job need not wait for it).
bool isWritable(ImageFormat format);

// "4000 × 3000 pixels": each side capped at 1,000,000,000 and truncated.
std::string sizeText(double width, double height);

}  // namespace quarrix::ImageOps
