/*
 * Translates picture properties between the program's types and FFmpeg's: pixel formats, colour
 * tags and the display matrix. Colour tags travel as FFmpeg's own names, empty for an unspecified
 * part, so what colorTags() reads from a stream applyColorTags() can look up again for an encoder.
 * The display matrix is copied byte for byte in both directions.
 */
#include "platform/media/private/av_video.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/mem.h>
#include <libavutil/pixdesc.h>
}

#include <cstring>

namespace quarrix::av {

namespace {

// The flag is needed beside the null test because FFmpeg has names for unspecified and reserved
// values too, which would otherwise pass for real tags.
std::string nameOrEmpty(const char* name, bool isUnspecified) {
    if (isUnspecified || !name) return {};
    return name;
}

}  // namespace

AVPixelFormat pixelFormat(PixelFormat format) {
    switch (format) {
    case PixelFormat::Bgra: return AV_PIX_FMT_BGRA;
    case PixelFormat::Yuv420p: return AV_PIX_FMT_YUV420P;
    case PixelFormat::Yuv420p10: return AV_PIX_FMT_YUV420P10LE;
    }
    return AV_PIX_FMT_YUV420P;
}

ColorTags colorTags(const AVCodecParameters& parameters) {
    ColorTags tags;
    tags.primaries = nameOrEmpty(av_color_primaries_name(parameters.color_primaries),
                                 parameters.color_primaries == AVCOL_PRI_UNSPECIFIED ||
                                     parameters.color_primaries == AVCOL_PRI_RESERVED0 ||
                                     parameters.color_primaries == AVCOL_PRI_RESERVED);
    tags.transfer = nameOrEmpty(av_color_transfer_name(parameters.color_trc),
                                parameters.color_trc == AVCOL_TRC_UNSPECIFIED ||
                                    parameters.color_trc == AVCOL_TRC_RESERVED0 ||
                                    parameters.color_trc == AVCOL_TRC_RESERVED);
    tags.matrix = nameOrEmpty(av_color_space_name(parameters.color_space),
                              parameters.color_space == AVCOL_SPC_UNSPECIFIED ||
                                  parameters.color_space == AVCOL_SPC_RESERVED);
    return tags;
}

void applyColorTags(AVCodecContext& encoder, const ColorTags& color) {
    // A name FFmpeg doesn't know gives a negative value, and the encoder's field then stays as it
    // was.
    if (const int value = av_color_primaries_from_name(color.primaries.c_str()); !color.primaries.empty() && value >= 0)
        encoder.color_primaries = static_cast<AVColorPrimaries>(value);
    if (const int value = av_color_transfer_from_name(color.transfer.c_str()); !color.transfer.empty() && value >= 0)
        encoder.color_trc = static_cast<AVColorTransferCharacteristic>(value);
    if (const int value = av_color_space_from_name(color.matrix.c_str()); !color.matrix.empty() && value >= 0)
        encoder.colorspace = static_cast<AVColorSpace>(value);
    // Set whatever the tags hold: limited range, where 8-bit luma runs from 16 to 235.
    encoder.color_range = AVCOL_RANGE_MPEG;
}

std::optional<DisplayMatrix> displayMatrix(const AVStream& stream) {
    size_t size = 0;
    const uint8_t* data = av_stream_get_side_data(&stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    // Shorter side data would make the copy below read past its end.
    if (!data || size < sizeof(DisplayMatrix)) return std::nullopt;
    DisplayMatrix matrix;
    std::memcpy(matrix.data(), data, sizeof matrix);
    return matrix;
}

bool setDisplayMatrix(AVStream& stream, const DisplayMatrix& matrix) {
    // The stream takes this buffer over and frees it with FFmpeg's allocator, so it must come from
    // av_malloc().
    auto* data = static_cast<uint8_t*>(av_malloc(sizeof matrix));
    if (!data) return false;
    std::memcpy(data, matrix.data(), sizeof matrix);
    if (av_stream_add_side_data(&stream, AV_PKT_DATA_DISPLAYMATRIX, data, sizeof matrix) < 0) {
        // A failed call leaves the buffer with the caller.
        av_free(data);
        return false;
    }
    return true;
}

}  // namespace quarrix::av
