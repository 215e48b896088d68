// A JPEG's coefficients stored again in progressive scans, without decoding to pixels: the
// lossless rewrite jpegtran -progressive makes. Progressive scans group like coefficients and
// usually code smaller, but not always (fine grain, tiny pictures), so the encoder keeps
// whichever of the two forms is smaller.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quarrix::image {

// The same picture, every marker kept, in libjpeg's standard progressive scans with optimised
// Huffman tables. None when libjpeg reports anything amiss with `jpeg`.
std::optional<std::string> progressiveJpeg(std::string_view jpeg);

}  // namespace quarrix::image
