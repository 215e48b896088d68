/*
 * Reads a picture file into packed RGB bytes, and turns packed RGB into grey. readPicture first
 * brings whatever leptonica read to 32 bits a pixel, so that a single loop can unpack it; a
 * PixHandle frees the picture on each way out, the throws included.
 */
#include "platform/ocr/picture_file.h"

#include <leptonica/allheaders.h>

#include <memory>

#include "platform/ocr/ocr_failure.h"

namespace quarrix::ocr {

namespace {

struct PixDeleter {
    void operator()(PIX* pix) const { pixDestroy(&pix); }
};
using PixHandle = std::unique_ptr<PIX, PixDeleter>;

}  // namespace

Picture readPicture(const std::filesystem::path& file) {
    // leptonica reports failures on stderr; the caller's error says it better.
    setMsgSeverity(L_SEVERITY_NONE);
    PixHandle pix(pixRead(file.c_str()));
    if (!pix) throw OcrFailure(OcrFailure::Kind::Unreadable, "Not a picture that can be read: " + file.string());
    // The loop below drops the alpha byte, so transparency has to be laid on white first. A failed
    // blend leaves pix null, which the check after the conversion reports.
    if (pixGetSpp(pix.get()) == 4) pix.reset(pixAlphaBlendUniform(pix.get(), 0xffffff00));
    if (pix && pixGetDepth(pix.get()) != 32) pix.reset(pixConvertTo32(pix.get()));
    if (!pix) throw OcrFailure(OcrFailure::Kind::Unreadable, "The picture could not be decoded: " + file.string());

    Picture picture;
    picture.width = static_cast<int>(pixGetWidth(pix.get()));
    picture.height = static_cast<int>(pixGetHeight(pix.get()));
    // The cast comes first because 30000 x 30000 x 3 would overflow an int.
    picture.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height * 3);
    const l_uint32* row = pixGetData(pix.get());
    const int wordsPerRow = pixGetWpl(pix.get());
    std::uint8_t* out = picture.pixels.data();
    for (int y = 0; y < picture.height; ++y, row += wordsPerRow) {
        for (int x = 0; x < picture.width; ++x) {
            const l_uint32 word = row[x];  // 0xRRGGBBAA in the machine's word order
            *out++ = static_cast<std::uint8_t>(word >> 24);
            *out++ = static_cast<std::uint8_t>(word >> 16);
            *out++ = static_cast<std::uint8_t>(word >> 8);
        }
    }
    return picture;
}

Picture greyPicture(const std::uint8_t* rgb, int width, int height) {
    Picture picture;
    picture.width = width;
    picture.height = height;
    picture.channels = 1;
    picture.pixels.resize(static_cast<std::size_t>(width) * height);
    for (std::uint8_t& grey : picture.pixels) {
        // The weights add up to 1000, and the 500 rounds to the nearest value: pure red gives (299
        // * 255 + 500) / 1000 = 76, and white stays 255.
        grey = static_cast<std::uint8_t>((299 * rgb[0] + 587 * rgb[1] + 114 * rgb[2] + 500) / 1000);
        rgb += 3;
    }
    return picture;
}

}  // namespace quarrix::ocr
