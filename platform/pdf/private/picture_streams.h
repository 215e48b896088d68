// What an embedded picture's stream needs beyond what MuPDF writes for it: the JPEG facts that
// decide its colours (Adobe's inverted CMYK, an ICC profile), and raw pixels packed the way PNG
// packs them.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace quarrix::pdf::detail {

struct JpegColour {
    int components = 0;
    // An Adobe marker on a four-component JPEG: its samples are stored inverted (as Photoshop
    // and ImageMagick write CMYK), which a PDF must undo with /Decode [1 0 1 0 1 0 1 0].
    bool isInvertedCmyk = false;
    // The ICC profile of its APP2 segments, put together in order; empty when there is none or
    // it does not describe `components` channels.
    std::string iccProfile;
};

// Reads the segments of a JPEG up to its first scan; damaged data gives what was found so far.
JpegColour jpegColour(std::span<const std::uint8_t> jpeg);

// 8-bit samples of `channels` per pixel, rows without padding, each row filtered by the PNG
// predictor that leaves the smallest residues (PNG's own choice), then deflated: a stream for
// /FlateDecode with /DecodeParms << /Predictor 15 >>.
std::string pngPredictedDeflate(std::span<const std::uint8_t> samples, int width, int height, int channels);

}  // namespace quarrix::pdf::detail
