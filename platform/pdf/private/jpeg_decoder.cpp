/*
 * Decodes a JPEG to grey or RGB samples, reduced when it is much larger than the size asked for.
 * start reads the header and settles the output size, decodeJpegFor allocates the samples from it,
 * and finish fills them. A libjpeg error jumps back into whichever of the two is running and makes
 * the result empty.
 */
#include "platform/pdf/private/jpeg_decoder.h"

#include "platform/pdf/private/jpeg_errors.h"

namespace quarrix::pdf::detail {

namespace {

// libjpeg's state in plain C storage, so the longjmp of a decoder error crosses no C++
// destructor; the samples go into memory the caller owns and sized before the jump can happen.
struct Decoder {
    jpeg_decompress_struct info;
    JpegErrors error;
};

// Reads the header and picks the reduction, if any. Returns false on an error.
bool start(Decoder& decoder, std::span<const std::uint8_t> jpeg, int width, int height) {
    decoder.info.err = decoder.error.install();
    if (setjmp(decoder.error.jump)) return false;
    jpeg_create_decompress(&decoder.info);
    jpeg_mem_src(&decoder.info, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&decoder.info, TRUE);
    const J_COLOR_SPACE space = decoder.info.jpeg_color_space;
    if (space == JCS_GRAYSCALE) decoder.info.out_color_space = JCS_GRAYSCALE;
    else if (space == JCS_YCbCr || space == JCS_RGB) decoder.info.out_color_space = JCS_RGB;
    else return false;
    // Halves while both sides stay at least twice the size asked for, down to an eighth. For 600
    // by 400, a picture of 4000 by 3000 is decoded at 2000 by 1500; a quarter, 1000 wide, would
    // fall below 1200.
    unsigned denominator = 1;
    while (denominator < 8 && decoder.info.image_width / (denominator * 2) >= 2 * static_cast<unsigned>(width) &&
           decoder.info.image_height / (denominator * 2) >= 2 * static_cast<unsigned>(height))
        denominator *= 2;
    decoder.info.scale_num = 1;
    decoder.info.scale_denom = denominator;
    decoder.info.dct_method = JDCT_ISLOW;
    jpeg_calc_output_dimensions(&decoder.info);
    return true;
}

bool finish(Decoder& decoder, std::uint8_t* samples, std::size_t rowBytes) {
    // Sets the jump anew, since the one set in start is invalid once that function has returned.
    if (setjmp(decoder.error.jump)) return false;
    jpeg_start_decompress(&decoder.info);
    while (decoder.info.output_scanline < decoder.info.output_height) {
        JSAMPROW row = samples + static_cast<std::size_t>(decoder.info.output_scanline) * rowBytes;
        jpeg_read_scanlines(&decoder.info, &row, 1);
    }
    jpeg_finish_decompress(&decoder.info);
    return true;
}

}  // namespace

std::optional<DecodedJpeg> decodeJpegFor(std::span<const std::uint8_t> jpeg, int width, int height) {
    // Zeroed, so that destroying it is harmless even if start fails before libjpeg has allocated
    // anything.
    Decoder decoder{};
    std::optional<DecodedJpeg> decoded;
    if (start(decoder, jpeg, width, height)) {
        DecodedJpeg result;
        result.width = static_cast<int>(decoder.info.output_width);
        result.height = static_cast<int>(decoder.info.output_height);
        result.channels = decoder.info.out_color_components;
        const std::size_t rowBytes = static_cast<std::size_t>(result.width) * result.channels;
        result.samples.resize(rowBytes * result.height);
        if (finish(decoder, result.samples.data(), rowBytes)) decoded = std::move(result);
    }
    jpeg_destroy_decompress(&decoder.info);
    return decoded;
}

}  // namespace quarrix::pdf::detail
