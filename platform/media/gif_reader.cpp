/*
 * Walks an animated GIF from its first packet to its last and hands each picture out as BGRA. The
 * file is opened twice, once to be read through for its frame count and once for the pictures
 * themselves. After that, next() takes a packet through demuxer, decoder and pixel conversion,
 * looping until one yields a picture. Packet, frames and scaler live in the shared state and are
 * reused from call to call, so a returned picture lasts only until the next one is asked for.
 */
#include "platform/media/gif_reader.h"

#include "platform/media/private/av_failure.h"
#include "platform/media/private/av_handles.h"

namespace quarrix {

namespace {

// Opens the file as a GIF whatever its name says, with the delays exactly as stored: the engine,
// not the demuxer, decides what a missing or zero delay means.
av::Input openGif(const std::filesystem::path& path) {
    av::quietLibraries();
    const AVInputFormat* format = av_find_input_format("gif");
    if (!format) av::fail(MediaFailure::Kind::Unsupported, AVERROR_DEMUXER_NOT_FOUND);
    AVDictionary* options = nullptr;
    // The demuxer replaces a delay below min_delay with default_delay; with both at 0, a stored 0
    // comes through as 0.
    av_dict_set(&options, "min_delay", "0", 0);
    av_dict_set(&options, "default_delay", "0", 0);
    AVFormatContext* raw = nullptr;
    const int opened = avformat_open_input(&raw, path.c_str(), format, &options);
    // The options are still the caller's after the call, whether it worked or not, so they are
    // freed before the result is checked.
    av_dict_free(&options);
    if (opened < 0) av::fail(av::inputKind(opened), opened);
    // Ownership starts only here: when opening fails, FFmpeg frees the context itself.
    av::Input input(raw);
    if (const int probed = avformat_find_stream_info(input.get(), nullptr); probed < 0)
        av::fail(av::inputKind(probed), probed);
    if (input->nb_streams < 1 || input->streams[0]->codecpar->codec_type != AVMEDIA_TYPE_VIDEO)
        av::fail(MediaFailure::Kind::Unsupported, AVERROR_STREAM_NOT_FOUND);
    return input;
}

// Counting needs only the demuxer, which finds frame boundaries without decoding any pixels.
int countFrames(const std::filesystem::path& path) {
    av::Input input = openGif(path);
    av::Packet packet = av::makePacket();
    int count = 0;
    // Any negative result ends the count, a read error as much as the end of the file.
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        if (packet->stream_index == 0) ++count;
        av_packet_unref(packet.get());
    }
    return count;
}

}  // namespace

struct GifReader::State {
    av::Input input;
    av::Codec decoder;
    av::Packet packet = av::makePacket();
    av::Frame decoded = av::makeFrame();
    av::Frame converted = av::makeFrame();
    av::Scaler scaler;
    int frameCount = 0;
    int skippedFrames = 0;
    bool isInputEnded = false;
};

GifReader::GifReader(const std::filesystem::path& path, int threads) : m_state(std::make_unique<State>()) {
    State& state = *m_state;
    state.frameCount = countFrames(path);
    // Counting has used up its own input, so reading starts again from a fresh one.
    state.input = openGif(path);
    state.decoder = av::openDecoder(state.input->streams[0], threads);
    if (state.decoder->width < 1 || state.decoder->height < 1)
        av::fail(MediaFailure::Kind::Unreadable, AVERROR_INVALIDDATA);
}

GifReader::~GifReader() = default;

int GifReader::frameCount() const { return m_state->frameCount; }
int GifReader::width() const { return m_state->decoder->width; }
int GifReader::height() const { return m_state->decoder->height; }
int GifReader::skippedFrames() const { return m_state->skippedFrames; }

std::optional<GifFrame> GifReader::next() {
    State& state = *m_state;
    if (isFailed()) return std::nullopt;
    const AVStream* stream = state.input->streams[0];
    while (!state.isInputEnded) {
        const int read = av_read_frame(state.input.get(), state.packet.get());
        if (read == AVERROR_EOF) {
            state.isInputEnded = true;
            break;
        }
        if (read < 0) {
            setFailed(av::errorText(read));
            return std::nullopt;
        }
        if (state.packet->stream_index != 0) {
            av_packet_unref(state.packet.get());
            continue;
        }
        // Taken before the packet is unreferenced, which clears it. GIF time runs in hundredths of
        // a second: a duration of 10 gives 10 × 1/100 = 0.1 s.
        const double delay = state.packet->duration > 0 ? double(state.packet->duration) * av_q2d(stream->time_base) : 0;
        // The GIF decoder answers every packet with one frame at once, or refuses it.
        const int sent = avcodec_send_packet(state.decoder.get(), state.packet.get());
        av_packet_unref(state.packet.get());
        av_frame_unref(state.decoded.get());
        if (sent < 0 || avcodec_receive_frame(state.decoder.get(), state.decoded.get()) < 0) {
            // The loop moves on to the next packet, and the refused frame's delay goes with it
            // rather than being added to the following one.
            ++state.skippedFrames;
            continue;
        }
        const AVFrame& picture = *state.decoded;
        // The call reuses or frees the context it is given, so the handle must let go of it first.
        // Source and target sizes are equal: only the pixel format changes.
        state.scaler.reset(sws_getCachedContext(state.scaler.release(), picture.width, picture.height,
                                                static_cast<AVPixelFormat>(picture.format), picture.width,
                                                picture.height, AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr));
        // This drops the previous call's pixels and resets the fields, so format and size have to
        // be set again before a buffer is requested.
        av_frame_unref(state.converted.get());
        state.converted->format = AV_PIX_FMT_BGRA;
        state.converted->width = picture.width;
        state.converted->height = picture.height;
        if (!state.scaler || av_frame_get_buffer(state.converted.get(), 0) < 0) {
            setFailed(av::errorText(AVERROR(ENOMEM)));
            return std::nullopt;
        }
        sws_scale(state.scaler.get(), picture.data, picture.linesize, 0, picture.height, state.converted->data,
                  state.converted->linesize);
        GifFrame frame;
        frame.picture.format = PixelFormat::Bgra;
        frame.picture.width = picture.width;
        frame.picture.height = picture.height;
        frame.picture.planes[0] = state.converted->data[0];
        // Rows may be padded for alignment, so the stride can exceed width × 4.
        frame.picture.strides[0] = state.converted->linesize[0];
        frame.delay = delay;
        return frame;
    }
    return std::nullopt;
}

}  // namespace quarrix
