// A picture's pixels re-encoded as the JPEG a smaller PDF stores: a colour picture that shows no
// colour goes in as grey. The JPEG route decodes, scales and encodes without the document, so the
// pictures of one document can be re-encoded on several threads at once.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

struct fz_context;
struct fz_image;
struct fz_pixmap;

namespace quarrix::pdf::detail {

struct EncodedPicture {
    std::string jpeg;
    bool isGray = false;
};

// Encodes 8-bit samples of 1 (grey) or 3 (RGB) channels, rows `stride` bytes apart. Throws
// PdfFailure Failed on an encoder error.
EncodedPicture encodePicture(const std::uint8_t* samples, int width, int height, int channels, int stride,
                             int quality);

// The picture drawn on white at `width` × `height` with MuPDF's smoothing scaler, in device grey
// or RGB, without its soft mask; null when MuPDF cannot decode it.
fz_pixmap* drawnAt(fz_context* context, fz_image* image, int width, int height);

// The JPEG stream of a picture whose dictionary gives it `sourceWidth` × `sourceHeight` pixels
// of `channels`, redrawn at `width` × `height` (no larger) and encoded at `quality`. Nothing when
// libjpeg cannot read it or it is not the picture its dictionary describes: the caller then takes
// MuPDF's own decoder. Uses only the calling thread's MuPDF context.
std::optional<EncodedPicture> reencodeJpeg(std::span<const std::uint8_t> jpeg, int sourceWidth, int sourceHeight,
                                           int channels, int width, int height, int quality);

}  // namespace quarrix::pdf::detail
