// Video glue shared by the media layer's readers and writers: our pixel formats, colour names and
// display matrices to and from FFmpeg's.
#pragma once

#include "platform/media/media_types.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixfmt.h>
}

#include <optional>

namespace quarrix::av {

AVPixelFormat pixelFormat(PixelFormat format);

// The stream's colour tags by FFmpeg's names; "unknown"/unspecified become empty.
ColorTags colorTags(const AVCodecParameters& parameters);

// Sets the encoder's colour description (and limited range) from names; an empty or unknown name
// stays unspecified.
void applyColorTags(AVCodecContext& encoder, const ColorTags& color);

std::optional<DisplayMatrix> displayMatrix(const AVStream& stream);
// Attaches a display matrix to an output stream before the header is written; the MP4 and
// QuickTime muxers store it in the track header, so players turn the picture.
bool setDisplayMatrix(AVStream& stream, const DisplayMatrix& matrix);

}  // namespace quarrix::av
