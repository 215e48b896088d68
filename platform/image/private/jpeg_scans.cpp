#include "platform/image/private/jpeg_scans.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

namespace quarrix::image {

namespace {

// libjpeg's errors and warnings end the rewrite: a warning means the coefficients may not be
// what the first encoder wrote, and then the baseline form is the one to keep.
struct ErrorTrap {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void leave(j_common_ptr info) { std::longjmp(reinterpret_cast<ErrorTrap*>(info->err)->jump, 1); }

void onMessage(j_common_ptr info, int level) {
    if (level < 0) leave(info);
}

bool isMarker(const jpeg_saved_marker_ptr marker, int code, const char* mark) {
    const std::size_t length = std::strlen(mark) + 1;
    return marker->marker == code && marker->data_length >= length && std::memcmp(marker->data, mark, length) == 0;
}

// Plain C work only: a jump out of it skips no destructor. `output` is libjpeg's buffer, for the
// caller to free, whatever the outcome.
bool transcode(const unsigned char* input, unsigned long inputSize, unsigned char** output, unsigned long* outputSize) {
    jpeg_decompress_struct source;
    jpeg_compress_struct target;
    ErrorTrap trap;
    source.err = jpeg_std_error(&trap.manager);
    target.err = &trap.manager;
    trap.manager.error_exit = leave;
    trap.manager.emit_message = onMessage;
    jpeg_create_decompress(&source);
    jpeg_create_compress(&target);
    if (setjmp(trap.jump)) {
        jpeg_destroy_compress(&target);
        jpeg_destroy_decompress(&source);
        return false;
    }
    jpeg_mem_src(&source, input, inputSize);
    jpeg_save_markers(&source, JPEG_COM, 0xFFFF);
    for (int application = 0; application < 16; ++application) jpeg_save_markers(&source, JPEG_APP0 + application, 0xFFFF);
    jpeg_read_header(&source, TRUE);
    jvirt_barray_ptr* coefficients = jpeg_read_coefficients(&source);
    jpeg_copy_critical_parameters(&source, &target);
    target.optimize_coding = TRUE;
    jpeg_simple_progression(&target);
    jpeg_mem_dest(&target, output, outputSize);
    jpeg_write_coefficients(&target, coefficients);
    // Every marker of the source, as jpegtran's "-copy all" does; libjpeg writes the JFIF and
    // Adobe headers itself.
    for (jpeg_saved_marker_ptr marker = source.marker_list; marker; marker = marker->next) {
        if (target.write_JFIF_header && isMarker(marker, JPEG_APP0, "JFIF")) continue;
        if (target.write_Adobe_marker && isMarker(marker, JPEG_APP0 + 14, "Adobe")) continue;
        jpeg_write_marker(&target, marker->marker, marker->data, marker->data_length);
    }
    jpeg_finish_compress(&target);
    jpeg_finish_decompress(&source);
    jpeg_destroy_compress(&target);
    jpeg_destroy_decompress(&source);
    return true;
}

}  // namespace

std::optional<std::string> progressiveJpeg(std::string_view jpeg) {
    unsigned char* output = nullptr;
    unsigned long outputSize = 0;
    const bool isWritten = transcode(reinterpret_cast<const unsigned char*>(jpeg.data()),
                                     static_cast<unsigned long>(jpeg.size()), &output, &outputSize);
    std::optional<std::string> result;
    if (isWritten && output) result.emplace(reinterpret_cast<const char*>(output), outputSize);
    std::free(output);
    return result;
}

namespace {

// The warnings that mean the scans do not hold the picture: data cut short or garbled. Others,
// such as stray bytes before the end marker that some cameras write, a JFIF version from the
// future or a colour-transform code libjpeg does not know, leave every pixel as it was meant.
void onDamage(j_common_ptr info, int level) {
    if (level >= 0) return;
    switch (info->err->msg_code) {
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_HIT_MARKER:
    case JWRN_JPEG_EOF:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
    case JWRN_BOGUS_PROGRESSION:
        leave(info);
    default:
        break;
    }
}

// Plain C work only, as transcode.
bool decodeEighth(const unsigned char* input, unsigned long inputSize) {
    jpeg_decompress_struct source;
    ErrorTrap trap;
    source.err = jpeg_std_error(&trap.manager);
    trap.manager.error_exit = leave;
    trap.manager.emit_message = onDamage;
    jpeg_create_decompress(&source);
    if (setjmp(trap.jump)) {
        jpeg_destroy_decompress(&source);
        return false;
    }
    jpeg_mem_src(&source, input, inputSize);
    jpeg_read_header(&source, TRUE);
    source.scale_num = 1;
    source.scale_denom = 8;
    source.dct_method = JDCT_IFAST;
    source.do_fancy_upsampling = FALSE;
    source.do_block_smoothing = FALSE;
    jpeg_start_decompress(&source);
    JSAMPARRAY row = (*source.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&source), JPOOL_IMAGE,
                                                 source.output_width * source.output_components, 1);
    while (source.output_scanline < source.output_height) jpeg_read_scanlines(&source, row, 1);
    jpeg_finish_decompress(&source);
    jpeg_destroy_decompress(&source);
    return true;
}

}  // namespace

bool jpegDecodesCompletely(std::string_view jpeg) {
    return decodeEighth(reinterpret_cast<const unsigned char*>(jpeg.data()), static_cast<unsigned long>(jpeg.size()));
}

}  // namespace quarrix::image
