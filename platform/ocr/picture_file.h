// Decoding of a picture file for recognition, through the leptonica library Tesseract itself
// reads with (PNG, JPEG, TIFF, WebP, GIF, BMP, PNM). Transparent parts come out laid on white.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/ocr/text_recognizer.h"

namespace quarrix::ocr {

// An owned RGB picture (3 channels, rows packed).
struct Picture {
    std::vector<std::uint8_t> pixels;
    int width = 0;
    int height = 0;

    PixelView view() const {
        return {pixels.data(), width, height, 3, static_cast<std::size_t>(width) * 3};
    }
};

// Throws OcrFailure (Unreadable) when the file cannot be read or decoded.
Picture readPicture(const std::filesystem::path& file);

}  // namespace quarrix::ocr
