/*
 * Compresses rows of samples into a JPEG held in memory. The outer function owns the libjpeg
 * state, and the inner one makes the libjpeg calls and reports failure as false, so the exception
 * is thrown only after the jump has landed and the C buffer is freed.
 */
#include "platform/pdf/private/jpeg_encoder.h"

#include "platform/pdf/pdf_failure.h"

#include "platform/pdf/private/jpeg_errors.h"

#include <cstdlib>

namespace quarrix::pdf::detail {

namespace {

// libjpeg's state and its memory destination, kept in plain C storage so the longjmp of an
// encoder error crosses no C++ destructor.
struct Encoder {
    jpeg_compress_struct info;
    JpegErrors error;
    unsigned char* output = nullptr;
    unsigned long outputSize = 0;
};

bool runEncoder(Encoder& encoder, const std::uint8_t* samples, int width, int height, int channels, int stride,
                int quality) {
    encoder.info.err = encoder.error.install();
    // Must follow install() and precede the first call that can fail; an error jumps back here
    // with 1.
    if (setjmp(encoder.error.jump)) {
        jpeg_destroy_compress(&encoder.info);
        return false;
    }
    jpeg_create_compress(&encoder.info);
    jpeg_mem_dest(&encoder.info, &encoder.output, &encoder.outputSize);
    encoder.info.image_width = static_cast<JDIMENSION>(width);
    encoder.info.image_height = static_cast<JDIMENSION>(height);
    encoder.info.input_components = channels;
    encoder.info.in_color_space = channels == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults depend on the input colour space, so that is set before, and quality and coding
    // options after, or they would be overwritten.
    jpeg_set_defaults(&encoder.info);
    jpeg_set_quality(&encoder.info, quality, TRUE);
    encoder.info.optimize_coding = TRUE;
    jpeg_start_compress(&encoder.info, TRUE);
    while (encoder.info.next_scanline < encoder.info.image_height) {
        // Widened before multiplying so large images do not overflow int: row 2 at stride 100
        // starts at byte 200.
        JSAMPROW row = const_cast<JSAMPROW>(samples + static_cast<size_t>(encoder.info.next_scanline) * stride);
        jpeg_write_scanlines(&encoder.info, &row, 1);
    }
    jpeg_finish_compress(&encoder.info);
    jpeg_destroy_compress(&encoder.info);
    return true;
}

}  // namespace

std::string encodeJpeg(std::span<const std::uint8_t> samples, int width, int height, int channels, int stride,
                       int quality) {
    // Zeroed, so destroying the state is harmless even if creating it fails.
    Encoder encoder{};
    const bool isEncoded = runEncoder(encoder, samples.data(), width, height, channels, stride, quality);
    std::string bytes;
    if (isEncoded && encoder.output) bytes.assign(reinterpret_cast<const char*>(encoder.output), encoder.outputSize);
    std::free(encoder.output);
    if (!isEncoded) throw PdfFailure(PdfFailure::Kind::Failed, std::string("JPEG encoder: ") + encoder.error.message);
    return bytes;
}

}  // namespace quarrix::pdf::detail
