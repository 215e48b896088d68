/*
 * Decodes one video track and hands out its pictures in the size and pixel format asked for.
 * next() is nextDecoded() followed by convert(): the first feeds packets to the decoder until a
 * picture comes out, tone maps it if asked and keeps a reference to it, and the second scales it
 * or passes it through. A caller may also use the two steps separately, since a decoded picture
 * holds its own buffer. A failure in either step is recorded in the reader, and nextDecoded() then
 * returns nothing more.
 */
#include "platform/media/video_reader.h"

#include "platform/media/private/av_failure.h"
#include "platform/media/private/av_handles.h"
#include "platform/media/private/av_video.h"
#include "platform/media/private/tone_mapper.h"

#include <memory>
#include <algorithm>
#include <optional>

extern "C" {
#include <libavutil/opt.h>
}

namespace quarrix {

namespace {

// How long a picture stays on screen: its packet's duration, else one frame at the track's rate.
double pictureDuration(const AVFrame& picture, const AVStream& stream) {
#if LIBAVUTIL_VERSION_INT >= AV_VERSION_INT(57, 30, 100)
    const int64_t length = picture.duration;  // pkt_duration's successor
#else
    const int64_t length = picture.pkt_duration;
#endif
    // 3003 ticks of 1/90000 s give about 0.033 s; with no duration, a rate of 25/1 gives 0.04 s.
    // Both parts of the rate are checked because an unknown one is 0/0.
    if (length > 0) return double(length) * av_q2d(stream.time_base);
    if (stream.avg_frame_rate.num > 0 && stream.avg_frame_rate.den > 0) return 1 / av_q2d(stream.avg_frame_rate);
    return 0;
}

// Converts pictures of one source size and format to the reader's, on the decoder's share of the
// cores: a 4K picture scaled on one core would hold the whole pipeline back.
struct PictureScaler {
    av::Scaler context;
    int width = 0;
    int height = 0;
    int format = AV_PIX_FMT_NONE;

    // The context is null before the first build and after a failed one, so either case leads to a
    // new build.
    bool fits(const AVFrame& picture) const {
        return context && picture.width == width && picture.height == height && picture.format == format;
    }

    // Sets the context up through options, because the thread count has to be in place before
    // sws_init_context().
    bool build(const AVFrame& picture, const VideoReaderSettings& settings, AVPixelFormat target) {
        context.reset(sws_alloc_context());
        if (!context) return false;
        SwsContext* scaler = context.get();
        av_opt_set_int(scaler, "srcw", picture.width, 0);
        av_opt_set_int(scaler, "srch", picture.height, 0);
        av_opt_set_int(scaler, "src_format", picture.format, 0);
        av_opt_set_int(scaler, "dstw", settings.width, 0);
        av_opt_set_int(scaler, "dsth", settings.height, 0);
        av_opt_set_int(scaler, "dst_format", target, 0);
        av_opt_set_int(scaler, "sws_flags", SWS_BICUBIC, 0);
        // At least 1, since swscale takes 0 as leave to choose the number of threads itself.
        av_opt_set_int(scaler, "threads", std::max(settings.threads, 1), 0);
        if (sws_init_context(scaler, nullptr, nullptr) < 0) {
            context.reset();
            return false;
        }
        width = picture.width;
        height = picture.height;
        format = picture.format;
        return true;
    }
};

}  // namespace

struct VideoReader::State {
    av::Input input;
    av::Codec decoder;
    int streamIndex = 0;
    VideoReaderSettings settings;
    av::Packet packet = av::makePacket();
    // Reused for each picture the decoder gives; what leaves the reader is a separate reference.
    av::Frame decoded = av::makeFrame();
    PictureScaler scaler;
    std::optional<av::ToneMapper> toneMapper;
    bool isInputEnded = false;
};

VideoReader::VideoReader(const MediaAsset& asset, int trackIndex, VideoReaderSettings settings)
    : m_state(std::make_unique<State>()) {
    State& state = *m_state;
    state.input = av::openInput(asset);
    if (trackIndex < 0 || unsigned(trackIndex) >= state.input->nb_streams ||
        state.input->streams[trackIndex]->codecpar->codec_type != AVMEDIA_TYPE_VIDEO)
        av::fail(MediaFailure::Kind::Unsupported, AVERROR_STREAM_NOT_FOUND);
    for (unsigned i = 0; i < state.input->nb_streams; ++i)
        if (int(i) != trackIndex) state.input->streams[i]->discard = AVDISCARD_ALL;
    state.streamIndex = trackIndex;
    state.decoder = av::openDecoder(state.input->streams[trackIndex], settings.threads);
    state.settings = settings;
    if (settings.toneMapping == ToneMapping::ToStandard) state.toneMapper.emplace();
    // One missing dimension replaces both: 1280 × 0 asked of a 1920 × 1080 track gives 1920 ×
    // 1080, not a width of 1280 with a matching height.
    if (state.settings.width <= 0 || state.settings.height <= 0) {
        state.settings.width = state.decoder->width;
        state.settings.height = state.decoder->height;
    }
}

VideoReader::~VideoReader() = default;

// Size of the pixels alone, without row padding. 1920 × 1080 takes 8,294,400 bytes as Bgra,
// 3,110,400 as Yuv420p and 6,220,800 as Yuv420p10, whose samples fill two bytes each.
std::size_t VideoReader::pictureBytes() const {
    const VideoReaderSettings& settings = m_state->settings;
    const std::size_t pixels = std::size_t(std::max(settings.width, 0)) * std::size_t(std::max(settings.height, 0));
    switch (settings.format) {
    case PixelFormat::Bgra: return pixels * 4;
    case PixelFormat::Yuv420p: return pixels * 3 / 2;
    case PixelFormat::Yuv420p10: return pixels * 3;
    }
    return pixels * 4;
}

std::optional<VideoFrame> VideoReader::next() {
    const auto decoded = nextDecoded();
    if (!decoded) return std::nullopt;
    return convert(*decoded);
}

// Asks the decoder for a picture first and reads a packet only when it has none ready, because one
// packet may yield no picture or several.
std::optional<DecodedPicture> VideoReader::nextDecoded() {
    State& state = *m_state;
    if (isFailed()) return std::nullopt;
    auto failWith = [this](int code) -> std::optional<DecodedPicture> {
        setFailed(av::failureReason("decoding video", code));
        return std::nullopt;
    };
    for (;;) {
        av_frame_unref(state.decoded.get());
        const int received = avcodec_receive_frame(state.decoder.get(), state.decoded.get());
        if (received >= 0) {
            const AVFrame* picture = state.decoded.get();
            if (state.toneMapper) {
                picture = state.toneMapper->map(*state.decoded);
                if (!picture) {
                    setFailed(state.toneMapper->failureReason());
                    return std::nullopt;
                }
            }
            // A reference, not a copy: the decoder (and the tone mapper) hand each picture its
            // own buffer, which stays as it is while referenced.
            auto storage = std::make_shared<FrameStorage>();
            storage->frame = av::makeFrame();
            if (const int referenced = av_frame_ref(storage->frame.get(), picture); referenced < 0)
                return failWith(referenced);
            DecodedPicture kept;
            kept.m_storage = std::move(storage);
            const AVStream* stream = state.input->streams[state.streamIndex];
            // Time and duration come from the decoder's picture, not the mapped one, which went
            // through the filter graph with its timestamp set to 0.
            const int64_t pts = state.decoded->best_effort_timestamp;
            const int64_t start = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
            // Times count from the track's start: with a start of 126000 and a timestamp of 129003
            // in 1/90000 s, the picture is shown at 3003 / 90000, about 0.033 s.
            kept.m_presentationTime = pts == AV_NOPTS_VALUE ? 0 : double(pts - start) * av_q2d(stream->time_base);
            noteDelivered(kept.m_presentationTime + pictureDuration(*state.decoded, *stream));
            return kept;
        }
        if (received == AVERROR_EOF) return std::nullopt;
        // A decoder that wants more input, or met damaged data, is no failure: the loop goes on to
        // the next packet.
        if (received != AVERROR(EAGAIN) && received != AVERROR_INVALIDDATA) return failWith(received);
        if (state.isInputEnded) return std::nullopt;

        const int read = av_read_frame(state.input.get(), state.packet.get());
        if (read == AVERROR_EOF) {
            state.isInputEnded = true;
            // A null packet tells the decoder that no more input follows, so it gives out the
            // pictures it still holds for reordering before it reports the end.
            avcodec_send_packet(state.decoder.get(), nullptr);
            continue;
        }
        if (read < 0) return failWith(read);
        // Packets of other tracks can still arrive despite the discard setting, and are dropped
        // here.
        if (state.packet->stream_index == state.streamIndex) {
            const int sent = avcodec_send_packet(state.decoder.get(), state.packet.get());
            if (sent < 0 && sent != AVERROR_INVALIDDATA && sent != AVERROR(EAGAIN)) {
                av_packet_unref(state.packet.get());
                return failWith(sent);
            }
        }
        av_packet_unref(state.packet.get());
    }
}

// Works only from the picture given and the reader's settings, without touching the decoder, so
// pictures may be converted later than they were decoded.
std::optional<VideoFrame> VideoReader::convert(const DecodedPicture& decoded) {
    State& state = *m_state;
    auto failWith = [this](int code) -> std::optional<VideoFrame> {
        setFailed(av::failureReason("decoding video", code));
        return std::nullopt;
    };
    if (!decoded.m_storage) return failWith(AVERROR(EINVAL));
    const AVFrame* picture = decoded.m_storage->frame.get();
    const AVPixelFormat target = av::pixelFormat(state.settings.format);
    std::shared_ptr<const FrameStorage> delivered = decoded.m_storage;
    if (picture->format != target || picture->width != state.settings.width ||
        picture->height != state.settings.height) {
        if (!state.scaler.fits(*picture) && !state.scaler.build(*picture, state.settings, target))
            return failWith(AVERROR(EINVAL));
        auto scaled = std::make_shared<FrameStorage>();
        scaled->frame = av::makeFrame();
        AVFrame* converted = scaled->frame.get();
        converted->format = target;
        converted->width = state.settings.width;
        converted->height = state.settings.height;
        // Format and size must be set before this call, which works out the planes and strides
        // from them.
        if (const int allocated = av_frame_get_buffer(converted, 0); allocated < 0) return failWith(allocated);
        if (const int result = sws_scale_frame(state.scaler.context.get(), converted, picture); result < 0)
            return failWith(result);
        delivered = std::move(scaled);
    }
    // Otherwise already in the format and size asked for: handed out by reference, not copied.
    VideoFrame frame;
    frame.format = state.settings.format;
    frame.width = state.settings.width;
    frame.height = state.settings.height;
    for (int plane = 0; plane < 3; ++plane) {
        // These point into the buffer that the frame's storage keeps alive, so they are valid only
        // as long as that storage is held. They are read before the storage is moved below;
        // formats with fewer than three planes leave the rest null.
        frame.planes[plane] = delivered->frame->data[plane];
        frame.strides[plane] = delivered->frame->linesize[plane];
    }
    frame.storage = std::move(delivered);
    frame.presentationTime = decoded.m_presentationTime;
    return frame;
}

}  // namespace quarrix
