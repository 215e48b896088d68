#include "platform/media/private/av_handles.h"

#include "platform/diagnostics/debug_log.h"
#include "platform/media/private/av_failure.h"
#include "platform/media/private/cut_ends.h"

#include <mutex>
#include <string>

namespace quarrix::av {

namespace {

// Whether the file's content, not just its name, shows a format FFmpeg reads: such a file that
// won't open is damaged or cut short (an MP4 without its index), not foreign.
bool isKnownFormat(const char* path) {
    AVIOContext* io = nullptr;
    if (avio_open(&io, path, AVIO_FLAG_READ) < 0) return false;
    const AVInputFormat* format = nullptr;
    // No name: a name alone gives a format a score of its own.
    const int score = av_probe_input_buffer2(io, &format, "", nullptr, 0, 0);
    avio_closep(&io);
    return format && score >= AVPROBE_SCORE_EXTENSION;
}

// What a file that didn't open (`code`) is: refused by the system, cut short (inside its opening
// tag, or an Ogg stream without its last page), damaged in a format we know, or foreign.
MediaFailure::Kind openingKind(const char* path, int code, MediaFailure::Kind otherwise) {
    const MediaFailure::Kind kind = inputKind(code);
    if (kind == MediaFailure::Kind::Unreadable) return kind;
    if (endsInsideId3Tag(path) || isOggEndMissing(path)) return MediaFailure::Kind::CutShort;
    if (otherwise == MediaFailure::Kind::Damaged) return otherwise;
    return isKnownFormat(path) ? MediaFailure::Kind::Damaged : kind;
}

}  // namespace

void quietLibraries() {
    static std::once_flag once;
    // With the debug log on, FFmpeg's own warnings join it on standard error.
    std::call_once(once, [] { av_log_set_level(diagnostics::isDebugLogOn() ? AV_LOG_WARNING : AV_LOG_QUIET); });
}

namespace {

// FFmpeg draws SVG through librsvg, which can abort the process that calls it (some drawings make
// it panic, and a Rust panic can't cross into C). An SVG named as a video or a sound is read by
// content, so no decoder of SVG may ever run here: drawings go to our own renderer's process.
bool isSafeDecoder(const AVCodec* codec) { return codec->id != AV_CODEC_ID_SVG; }

// Every safe decoder FFmpeg has, as the comma-separated list its codec_whitelist takes: FFmpeg
// has no list of decoders to refuse, only one of those to allow.
const std::string& safeDecoderNames() {
    static const std::string names = [] {
        std::string list;
        void* state = nullptr;
        while (const AVCodec* codec = av_codec_iterate(&state)) {
            if (!av_codec_is_decoder(codec) || !isSafeDecoder(codec)) continue;
            if (!list.empty()) list += ',';
            list += codec->name;
        }
        return list;
    }();
    return names;
}

// A demuxing context whose stream probe (which decodes a few frames) opens safe decoders only.
AVFormatContext* contextDecodingSafely() {
    AVFormatContext* context = avformat_alloc_context();
    if (!context) fail(MediaFailure::Kind::Unreadable, AVERROR(ENOMEM));
    context->codec_whitelist = av_strdup(safeDecoderNames().c_str());
    if (!context->codec_whitelist) {
        avformat_free_context(context);
        fail(MediaFailure::Kind::Unreadable, AVERROR(ENOMEM));
    }
    return context;
}

}  // namespace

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
    AVFormatContext* raw = contextDecodingSafely();
    // On failure avformat_open_input frees the context itself.
    const int opened = avformat_open_input(&raw, path, nullptr, nullptr);
    if (opened < 0) fail(openingKind(path, opened, MediaFailure::Kind::Unsupported), opened, std::string("opening ") + path);
    Input input(raw);
    const int probed = avformat_find_stream_info(input.get(), nullptr);
    // The format is known by now: what fails to read is damage, unless the system refused it.
    if (probed < 0) fail(openingKind(path, probed, MediaFailure::Kind::Damaged), probed, std::string("probing ") + path);
    return input;
}

Codec openDecoder(const AVStream* stream, int threads) {
    const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!decoder || !isSafeDecoder(decoder)) fail(MediaFailure::Kind::Unsupported, AVERROR_DECODER_NOT_FOUND);
    Codec context(avcodec_alloc_context3(decoder));
    if (!context) fail(MediaFailure::Kind::Unreadable, AVERROR(ENOMEM));
    check(avcodec_parameters_to_context(context.get(), stream->codecpar), MediaFailure::Kind::Unreadable);
    context->pkt_timebase = stream->time_base;
    context->thread_count = threads;
    // Sound formats that carry checksums (FLAC's frames) are only checked when asked: without
    // it a damaged frame decodes to noise, and passes for whole sound.
    if (stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) context->err_recognition |= AV_EF_CRCCHECK;
    check(avcodec_open2(context.get(), decoder, nullptr), inputKind(AVERROR_INVALIDDATA));
    return context;
}

}  // namespace quarrix::av
