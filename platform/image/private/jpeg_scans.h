// libjpeg's own passes over a JPEG's scans, below libvips.
//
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

// Whether every scan of `jpeg` decodes whole: libjpeg fails on it, or reports the data cut short
// or garbled (a bad Huffman code, a marker where data should be, scans out of order), answers
// no. Stricter than libvips' loader told to fail on errors, which stops only at a cut. Decoded at
// an eighth of the size with the quickest transform, which still reads every coefficient of
// every scan (damage shows just the same) but skips most of the transform and colour work;
// straight from memory, with no thread or pipeline around it.
bool jpegDecodesCompletely(std::string_view jpeg);

}  // namespace quarrix::image
