#include "platform/media/private/av_handles.h"

#include "platform/diagnostics/debug_log.h"
#include "platform/media/private/av_failure.h"

#include <mutex>

namespace quarrix::av {

void quietLibraries() {
    static std::once_flag once;
    // With the debug log on, FFmpeg's own warnings join it on standard error.
    std::call_once(once, [] { av_log_set_level(diagnostics::isDebugLogOn() ? AV_LOG_WARNING : AV_LOG_QUIET); });
}

Frame makeFrame() {
    Frame frame(av_frame_alloc());
    if (!frame) fail(MediaFailure::Kind::Unreadable, AVERROR(ENOMEM));
    return frame;
}

Packet makePacket() {
    Packet packet(av_packet_alloc());
    if (!packet) fail(MediaFailure::Kind::Unreadable, AVERROR(ENOMEM));
    return packet;
}

Input openInput(const char* path) {
    quietLibraries();
    AVFormatContext* raw = nullptr;
    // On failure avformat_open_input frees the context itself.
    const int opened = avformat_open_input(&raw, path, nullptr, nullptr);
    if (opened < 0) fail(inputKind(opened), opened, std::string("opening ") + path);
    Input input(raw);
    const int probed = avformat_find_stream_info(input.get(), nullptr);
    if (probed < 0) fail(inputKind(probed), probed, std::string("probing ") + path);
    return input;
}

Codec openDecoder(const AVStream* stream, int threads) {
    const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!decoder) fail(MediaFailure::Kind::Unsupported, AVERROR_DECODER_NOT_FOUND);
    Codec context(avcodec_alloc_context3(decoder));
    if (!context) fail(MediaFailure::Kind::Unreadable, AVERROR(ENOMEM));
    check(avcodec_parameters_to_context(context.get(), stream->codecpar), MediaFailure::Kind::Unreadable);
    context->pkt_timebase = stream->time_base;
    context->thread_count = threads;
    check(avcodec_open2(context.get(), decoder, nullptr), inputKind(AVERROR_INVALIDDATA));
    return context;
}

}  // namespace quarrix::av
