// Baseline JPEG encoding of 8-bit gray or RGB samples with libjpeg, into memory. MuPDF 1.21 can
// read JPEG but not write it.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace quarrix::pdf::detail {

// `channels` is 1 or 3; rows are `stride` bytes apart. Throws PdfFailure Failed on an encoder
// error.
std::string encodeJpeg(std::span<const std::uint8_t> samples, int width, int height, int channels, int stride,
                       int quality);

}  // namespace quarrix::pdf::detail
