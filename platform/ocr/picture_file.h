// Decoding of a picture file for recognition, through the leptonica library Tesseract itself
// reads with (PNG, JPEG, TIFF, WebP, GIF, BMP, PNM). Transparent parts come out laid on white.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/ocr/text_recognizer.h"

namespace quarrix::ocr {

// An owned picture, rows packed: grey (1 channel) or RGB (3).
struct Picture {
    std::vector<std::uint8_t> pixels;
    int width = 0;
    int height = 0;
    int channels = 3;

    PixelView view() const {
        return {pixels.data(), width, height, channels, static_cast<std::size_t>(width) * channels};
    }
};

// The grey picture of packed RGB samples (Rec. 601 weights, as Tesseract itself would use).
Picture greyPicture(const std::uint8_t* rgb, int width, int height);

// An RGB picture. Throws OcrFailure (Unreadable) when the file cannot be read or decoded.
Picture readPicture(const std::filesystem::path& file);

}  // namespace quarrix::ocr
