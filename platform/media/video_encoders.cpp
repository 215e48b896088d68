/*
 * Tests an encoder by configuring a tiny picture and opening it for real.
 */
#include "platform/media/video_encoders.h"

#include "platform/media/private/av_handles.h"

extern "C" {
#include <libavutil/opt.h>
}

namespace quarrix {

bool canOpenEncoder(VideoCompression codec) {
    av::quietLibraries();
    const bool isHevc = codec == VideoCompression::Hevc;
    const AVCodec* encoder = avcodec_find_encoder_by_name(isHevc ? "libx265" : "libx264");
    // Without the preferred library, whichever encoder FFmpeg lists for the format is tried.
    if (!encoder) encoder = avcodec_find_encoder(isHevc ? AV_CODEC_ID_HEVC : AV_CODEC_ID_H264);
    if (!encoder) return false;
    av::Codec context(avcodec_alloc_context3(encoder));
    if (!context) return false;
    context->width = 64;
    context->height = 64;
    context->pix_fmt = AV_PIX_FMT_YUV420P;
    context->time_base = AVRational{1, 30};
    context->framerate = AVRational{30, 1};
    // x265 prints through its own log. The result is ignored, as other HEVC encoders lack this
    // option.
    if (isHevc) av_opt_set(context->priv_data, "x265-params", "log-level=none", 0);
    return avcodec_open2(context.get(), encoder, nullptr) >= 0;
}

}  // namespace quarrix
