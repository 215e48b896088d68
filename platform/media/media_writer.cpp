/*
 * Encodes or copies sound, pictures and subtitles into one container file through FFmpeg. The
 * writer is built on a path, tracks and metadata are added, start() writes the header, each
 * track's append() turns its input into packets, and finish() drains the tracks and closes the
 * file, or cancel() stops early. The tracks hold a reference to one shared State, whose lock
 * covers the muxer and the status, while encoding runs outside it. The first failure is kept and
 * makes later appends return false; setup, start() and finish() throw instead.
 */
#include "platform/media/media_writer.h"

#include "platform/media/private/av_failure.h"
#include "platform/media/private/av_handles.h"
#include "platform/media/private/av_video.h"
#include "platform/media/private/packet_reader_state.h"
#include "platform/media/private/subtitle_reader_state.h"
#include "platform/media/sample_conversion.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <set>
#include <tuple>

namespace quarrix {

namespace {

constexpr auto Writing = MediaFailure::Kind::WriteFailed;
constexpr auto Unsupported = MediaFailure::Kind::Unsupported;

// These are FFmpeg's own muxer names. The constructor passes one explicitly, so the container
// follows the chosen format even when the path has another extension or none.
const char* muxerName(ContainerFormat format) {
    switch (format) {
    case ContainerFormat::M4a: return "ipod";
    case ContainerFormat::Mp4: return "mp4";
    case ContainerFormat::Mov: return "mov";
    case ContainerFormat::Wav: return "wav";
    case ContainerFormat::Aiff: return "aiff";
    case ContainerFormat::Flac: return "flac";
    }
    // Reached only for a value that has no case above, which is then written as MP4.
    return "mp4";
}

// Asked twice, and both answers must agree: the constructor stops FFmpeg from tagging the formats
// that give false here, and start() leaves the caller's tags and cover out of them.
bool carriesTags(ContainerFormat format) {
    return format == ContainerFormat::M4a || format == ContainerFormat::Mp4 || format == ContainerFormat::Mov;
}

// The size is tested first so that shorter data is never read past its end. start() declares a
// cover that fails this test as JPEG.
bool isPng(const std::vector<uint8_t>& bytes) {
    static constexpr uint8_t signature[] = {0x89, 0x50, 0x4E, 0x47};
    return bytes.size() >= 4 && std::equal(std::begin(signature), std::end(signature), bytes.begin());
}

// The pixel size of an encoded picture; MP4 muxers want it for a cover. Zero when it doesn't
// decode, which only costs the container that detail.
std::pair<int, int> pictureSize(AVCodecID codecId, const std::vector<uint8_t>& bytes) {
    const AVCodec* decoder = avcodec_find_decoder(codecId);
    if (!decoder) return {0, 0};
    av::Codec context(avcodec_alloc_context3(decoder));
    // The bytes are copied into a packet of FFmpeg's own because decoders may read a little past
    // the data, and av_new_packet adds the zeroed padding they need.
    av::Packet packet(av_packet_alloc());
    av::Frame frame(av_frame_alloc());
    if (!context || !packet || !frame || avcodec_open2(context.get(), decoder, nullptr) < 0 ||
        av_new_packet(packet.get(), int(bytes.size())) < 0)
        return {0, 0};
    std::memcpy(packet->data, bytes.data(), bytes.size());
    if (avcodec_send_packet(context.get(), packet.get()) < 0) return {0, 0};
    // The null packet says that no more data follows, so a decoder that holds pictures back gives
    // up this one at once instead of asking for more input.
    avcodec_send_packet(context.get(), nullptr);
    if (avcodec_receive_frame(context.get(), frame.get()) < 0) return {0, 0};
    return {frame->width, frame->height};
}

// Owns the muxer on every way out, including a constructor that throws halfway. avio_closep sets
// pb to null, so a file already closed by finish() or cancel() isn't closed a second time here.
struct OutputContext {
    AVFormatContext* context = nullptr;
    ~OutputContext() {
        if (!context) return;
        if (context->pb && !(context->oformat->flags & AVFMT_NOFILE)) avio_closep(&context->pb);
        avformat_free_context(context);
    }
};

}  // namespace

// Lives behind a pointer so that its address stays fixed: each track keeps a reference to it. The
// muxer is declared first and so destroyed last, after the tracks that use its streams.
struct MediaWriter::State {
    OutputContext output;
    std::filesystem::path path;
    ContainerFormat format;
    WriterOptions options;
    ContainerMetadata metadata;
    mutable std::mutex lock;  // the muxer and the status below
    bool isStarted = false;
    bool isFailed = false;
    bool isClosed = false;
    std::optional<std::string> failureReason;
    MediaFailure::Kind failureKind = Writing;
    int coverStream = -1;
    // Owns the tracks; the add functions hand out references to them. Holding pointers keeps those
    // references good when the vector grows.
    std::vector<std::unique_ptr<MediaWriterInput>> inputs;

    // The caller must hold the lock, which isn't recursive. Only the first failure is recorded, so
    // a later one that merely follows from it, or a cancel(), can't replace the reason.
    void failLocked(std::optional<std::string> reason, MediaFailure::Kind kind = Writing) {
        if (isFailed) return;
        isFailed = true;
        failureReason = std::move(reason);
        failureKind = kind;
    }
    void fail(std::optional<std::string> reason) {
        std::lock_guard guard(lock);
        failLocked(std::move(reason));
    }
    bool hasFailed() const {
        std::lock_guard guard(lock);
        return isFailed;
    }

    // The one way packets reach the muxer, so tracks fed from different threads take turns here.
    // The closed check matters after cancel() or finish(), when the muxer no longer has a file to
    // write to.
    bool writePacket(AVPacket* packet) {
        std::lock_guard guard(lock);
        if (isFailed || isClosed) return false;
        // Holds packets back until it can write them in time order across the streams, so an error
        // reported here may stem from an earlier packet, even from another track.
        const int written = av_interleaved_write_frame(output.context, packet);
        if (written < 0) failLocked(av::failureReason("writing a packet", written), av::writingKind(written));
        return written >= 0;
    }

    // Writes `packet` as one of `stream`'s and empties it for the next.
    bool writeAndEmpty(AVPacket* packet, const AVStream* stream) {
        packet->stream_index = stream->index;
        const bool isWritten = writePacket(packet);
        // Done after a failed write too, so the packet can be filled again without leaking what it
        // held.
        av_packet_unref(packet);
        return isWritten;
    }
};

namespace {

// What an audio and a video track share: an open encoder, its stream, and draining its packets
// into the writer.
class EncoderTrack {
public:
    EncoderTrack(MediaWriter::State& state, av::Codec encoder, AVStream* stream)
        : m_state(state), m_encoder(std::move(encoder)), m_stream(stream) {}
    virtual ~EncoderTrack() = default;

protected:
    // Lets a track fill in what the encoder leaves out of a packet, before it is written.
    virtual void complete(AVPacket&) {}

    // Sends a frame (null: end of stream) and writes every packet the encoder has ready.
    bool send(AVFrame* frame) {
        // Every call drains the encoder until it asks for more input, so the next frame is
        // accepted and a full encoder isn't expected here. End of file means the encoder was
        // already flushed, which counts as no failure.
        const int sent = avcodec_send_frame(m_encoder.get(), frame);
        if (sent < 0 && sent != AVERROR_EOF) {
            m_state.fail(av::failureReason("encoding", sent));
            return false;
        }
        for (;;) {
            const int received = avcodec_receive_packet(m_encoder.get(), m_packet.get());
            // The normal end of draining: the encoder needs more frames, or is flushed. The shared
            // status is asked because another track may have failed meanwhile.
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return !m_state.hasFailed();
            if (received < 0) {
                m_state.fail(av::failureReason("encoding", received));
                return false;
            }
            // Runs before the rescaling, so an override sees times in the encoder's time base, the
            // same unit as the frames it was sent.
            complete(*m_packet);
            // The stream's time base is read for each packet, not remembered from setup, because
            // avformat_write_header may replace the one that was asked for.
            av_packet_rescale_ts(m_packet.get(), m_encoder->time_base, m_stream->time_base);
            if (!m_state.writeAndEmpty(m_packet.get(), m_stream)) return false;
        }
    }

    MediaWriter::State& m_state;
    av::Codec m_encoder;
    AVStream* m_stream;
    av::Packet m_packet = av::makePacket();
    bool m_isFinished = false;
};

class AudioTrack final : public AudioWriterInput, private EncoderTrack {
public:
    using EncoderTrack::EncoderTrack;

    // Must run before the first append(). An encoder with a fixed frame size gets exactly that
    // many samples per channel at a time; one that takes any size, such as PCM, gets blocks of
    // 4096 to keep packets few.
    void configure(int channels) {
        m_channels = channels;
        const bool isVariable = m_encoder->frame_size <= 0 ||
                                (m_encoder->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE);
        m_chunk = isVariable ? 4096 : m_encoder->frame_size;
    }

    // Takes blocks of any length and passes on whole chunks, keeping the rest for the next call.
    // With chunks of 1024 frames, 2500 frames make two chunks and leave 452 pending. Nothing here
    // is locked, so one track must be fed by one thread at a time.
    bool append(const float* samples, int frames) override {
        if (m_isFinished || m_state.hasFailed()) return false;
        if (frames <= 0) return true;
        m_pending.insert(m_pending.end(), samples, samples + size_t(frames) * m_channels);
        size_t offset = 0;
        bool isOk = true;
        while (isOk && pendingFrames(offset) >= m_chunk) {
            isOk = encode(m_pending.data() + offset, m_chunk);
            offset += size_t(m_chunk) * m_channels;
        }
        // The used samples are removed once, after the loop, so the remainder moves to the front a
        // single time however many chunks were encoded.
        m_pending.erase(m_pending.begin(), m_pending.begin() + std::ptrdiff_t(offset));
        return isOk;
    }

    void markFinished() override {
        if (m_isFinished) return;
        // Set before the flush, so a second call, such as finish() makes on a track its caller
        // already ended, doesn't send the end of stream again.
        m_isFinished = true;
        if (m_state.hasFailed()) return;
        // Encoders take a short last frame (AAC, FLAC) or any size (PCM).
        if (const int rest = pendingFrames(0); rest > 0 && !encode(m_pending.data(), rest)) return;
        m_pending.clear();
        send(nullptr);
    }

private:
    // Counts sample frames, not single floats: 904 stereo floats are 452 frames. The offset never
    // passes the end, as append() advances it only over a chunk it has found complete; otherwise
    // the unsigned subtraction would wrap.
    int pendingFrames(size_t offset) const { return int((m_pending.size() - offset) / m_channels); }

    bool encode(const float* samples, int frames) {
        // A new frame for every chunk, so a buffer the encoder still refers to is never
        // overwritten. Sample count, format and layout have to be set before av_frame_get_buffer,
        // which works out the size from them.
        av::Frame frame = av::makeFrame();
        frame->nb_samples = frames;
        frame->format = m_encoder->sample_fmt;
        frame->sample_rate = m_encoder->sample_rate;
        if (av_channel_layout_copy(&frame->ch_layout, &m_encoder->ch_layout) < 0 ||
            av_frame_get_buffer(frame.get(), 0) < 0) {
            m_state.fail(std::string("out of memory"));
            return false;
        }
        const size_t count = size_t(frames) * m_channels;
        switch (m_encoder->sample_fmt) {
        case AV_SAMPLE_FMT_FLT:
            std::memcpy(frame->data[0], samples, count * sizeof(float));
            break;
        case AV_SAMPLE_FMT_FLTP:
            // The input is interleaved and this format wants one plane per channel, so every
            // m_channels-th sample goes to the same plane. extended_data is used because data has
            // room for eight planes only.
            for (int c = 0; c < m_channels; ++c) {
                auto* plane = reinterpret_cast<float*>(frame->extended_data[c]);
                for (int i = 0; i < frames; ++i) plane[i] = samples[size_t(i) * m_channels + c];
            }
            break;
        case AV_SAMPLE_FMT_S16: {
            auto* out = reinterpret_cast<int16_t*>(frame->data[0]);
            for (size_t i = 0; i < count; ++i) out[i] = static_cast<int16_t>(toInteger(samples[i], 32767));
            break;
        }
        case AV_SAMPLE_FMT_S32: {
            // 24-bit precision in the top bits, as FFmpeg's 24-bit encoders expect.
            auto* out = reinterpret_cast<int32_t*>(frame->data[0]);
            // The shift is done unsigned so that negative samples keep their bit pattern: 8388607
            // becomes 2147483392, and -1 becomes -256. The low eight bits stay zero.
            for (size_t i = 0; i < count; ++i) out[i] = int32_t(uint32_t(toInteger(samples[i], 8388607)) << 8);
            break;
        }
        default:
            m_state.fail(std::string("unsupported sample format"));
            return false;
        }
        // Time is the count of frames sent so far, in units of one sample: after two chunks of
        // 1024 the third starts at 2048. Sound is therefore taken as continuous, and a gap must be
        // passed in as silence.
        frame->pts = m_nextPts;
        m_nextPts += frames;
        return send(frame.get());
    }

    int m_channels = 2;
    int m_chunk = 4096;
    int64_t m_nextPts = 0;
    // Interleaved samples not yet encoded. Between calls it holds less than one chunk, unless
    // encoding has failed.
    std::vector<float> m_pending;
};

class VideoTrack final : public VideoWriterInput, private EncoderTrack {
public:
    using EncoderTrack::EncoderTrack;

    // Passes the picture on by reference when it already fits the encoder, and otherwise scales
    // and converts it into a frame of this track's own. As with sound, one thread at a time may
    // feed the track.
    bool append(const VideoFrame& picture) override {
        if (m_isFinished || m_state.hasFailed()) return false;
        if (AVFrame* shared = sharedPicture(picture)) return sendAt(shared, picture.presentationTime);
        if (!m_frame) {
            m_frame = av::makeFrame();
            m_frame->format = m_encoder->pix_fmt;
            m_frame->width = m_encoder->width;
            m_frame->height = m_encoder->height;
            if (av_frame_get_buffer(m_frame.get(), 0) < 0) {
                m_state.fail(std::string("out of memory"));
                return false;
            }
        }
        // The encoder may still hold the previous picture's buffer.
        if (av_frame_make_writable(m_frame.get()) < 0) {
            m_state.fail(std::string("out of memory"));
            return false;
        }
        const AVPixelFormat source = av::pixelFormat(picture.format);
        // Returns the same scaler while size and format stay the same, and frees it and builds
        // another when they change. It takes over the old pointer, hence release() before reset();
        // otherwise the old scaler would be freed twice.
        m_scaler.reset(sws_getCachedContext(m_scaler.release(), picture.width, picture.height, source,
                                            m_encoder->width, m_encoder->height, m_encoder->pix_fmt, SWS_BICUBIC,
                                            nullptr, nullptr, nullptr));
        if (!m_scaler) {
            m_state.fail(std::string("the picture couldn’t be converted"));
            return false;
        }
        sws_scale(m_scaler.get(), picture.planes, picture.strides, 0, picture.height, m_frame->data,
                  m_frame->linesize);
        return sendAt(m_frame.get(), picture.presentationTime);
    }

    // Only remembers the time; complete() uses it for a picture with no later one. It must be
    // called before markFinished(), whose flush brings out the last packets. In a 1/90000 time
    // base, 10 seconds become 900000.
    void endAt(double seconds) override { m_endPts = std::llround(seconds / av_q2d(m_encoder->time_base)); }

    void markFinished() override {
        if (m_isFinished) return;
        m_isFinished = true;
        if (!m_state.hasFailed()) send(nullptr);
    }

private:
    // A reader's picture already in the encoder's format and size, as a new reference to the same
    // memory (the encoder takes its own copy); null when it needs converting. The reference
    // carries none of the source's coding decisions: a picture type would force the encoder's
    // hand, and side data would pass the source's captions and regions on.
    AVFrame* sharedPicture(const VideoFrame& picture) {
        // Without storage the planes last only until the producer's next call, too short for an
        // encoder that holds pictures back, so such a picture is copied by the scaler.
        if (!picture.storage || !picture.storage->frame) return nullptr;
        const AVFrame& source = *picture.storage->frame;
        // A picture without a counted buffer can't be shared by reference. This case, like a
        // failed av_frame_ref below, isn't an error: append() falls back to converting.
        if (source.format != m_encoder->pix_fmt || source.width != m_encoder->width ||
            source.height != m_encoder->height || !source.buf[0])
            return nullptr;
        if (!m_shared) m_shared = av::makeFrame();
        av_frame_unref(m_shared.get());
        if (av_frame_ref(m_shared.get(), &source) < 0) return nullptr;
        m_shared->pict_type = AV_PICTURE_TYPE_NONE;
        while (m_shared->nb_side_data > 0) av_frame_remove_side_data(m_shared.get(), m_shared->side_data[0]->type);
        return m_shared.get();
    }

    bool sendAt(AVFrame* frame, double presentationTime) {
        // Rounded to the nearest tick, so small floating-point errors don't shift a picture: at
        // 1/90000, 0.033333 s gives 3000.
        frame->pts = std::llround(presentationTime / av_q2d(m_encoder->time_base));
        // Both sets are filled before sending, because send() may bring out this very picture's
        // packet and complete() then looks its time up.
        m_framesShown.insert(frame->pts);
        m_framesPending.insert(frame->pts);
        const bool isSent = send(frame);
        // Lets go of the reader's memory at once; the encoder keeps a reference or copy of its own
        // if it still needs the picture.
        if (frame == m_shared.get()) av_frame_unref(frame);
        return isSent;
    }

    // Encoders leave a packet's duration open, yet the container takes the last picture's
    // length from it: each picture lasts until the next one starts, the last until the end.
    void complete(AVPacket& packet) override {
        if (packet.pts == AV_NOPTS_VALUE) return;
        // Packets come out in coding order, which differs from showing order when pictures are
        // reordered, so the time is removed by value and not from the front.
        m_framesPending.erase(packet.pts);
        if (packet.duration <= 0) {
            // The successor is searched by showing time. With pictures at 0, 3000 and 6000, the
            // packet for 3000 lasts 3000 whether it comes out before or after the one for 6000.
            const auto next = m_framesShown.upper_bound(packet.pts);
            if (next != m_framesShown.end()) {
                packet.duration = *next - packet.pts;
            } else if (m_endPts != AV_NOPTS_VALUE && m_endPts > packet.pts) {
                // With the last picture at 6000 and the end at 9600, it is shown for 3600.
                packet.duration = m_endPts - packet.pts;
            } else if (const auto at = m_framesShown.lower_bound(packet.pts); at != m_framesShown.begin()) {
                // With no successor and no usable end, the gap from the previous picture is
                // repeated: 9000 after 6000 gives 3000. This also serves an encoder that returns a
                // packet before the next picture has arrived. A lone picture keeps its duration
                // open.
                packet.duration = packet.pts - *std::prev(at);
            }
        }
        // Pictures before the earliest one still in the encoder are no one's successor now.
        const int64_t oldest = m_framesPending.empty() ? packet.pts : *m_framesPending.begin();
        // Looks at the second entry, so the last time before the oldest pending picture stays as a
        // possible predecessor. With 0, 3000, 6000 and 9000 shown and 9000 pending, 0 and 3000 go.
        // This keeps the set small in a long file.
        while (m_framesShown.size() > 2 && *std::next(m_framesShown.begin()) < oldest)
            m_framesShown.erase(m_framesShown.begin());
    }

    av::Frame m_frame;
    av::Frame m_shared;  // a reader's picture passed on by reference
    av::Scaler m_scaler;
    std::set<int64_t> m_framesShown;    // presentation times, encoder time base
    std::set<int64_t> m_framesPending;  // of those, the ones whose packet is still to come
    int64_t m_endPts = AV_NOPTS_VALUE;
};

class CopiedTrack final : public CopiedWriterInput {
public:
    // The source's time base is stored by value, so the reader passed to addCopiedTrack() needn't
    // be kept for it. Packets given to append() must be timed in that same base.
    CopiedTrack(MediaWriter::State& state, AVStream* stream, AVRational sourceTimeBase)
        : m_state(state), m_stream(stream), m_sourceTimeBase(sourceTimeBase) {}

    // Writes the reader's current packet without decoding it. A new reference is taken because
    // rescaling and writing change the packet and empty it, while the reader keeps its own.
    bool append(const PacketReader& source) override {
        if (m_isFinished || m_state.hasFailed()) return false;
        if (av_packet_ref(m_packet.get(), source.state().packet.get()) < 0) {
            m_state.fail(std::string("out of memory"));
            return false;
        }
        // Start, decoding time and duration are all converted: from 1/1000 to 1/16000, a time of
        // 40 becomes 640.
        av_packet_rescale_ts(m_packet.get(), m_sourceTimeBase, m_stream->time_base);
        // The byte position belongs to the source file and means nothing in this one; -1 marks it
        // unknown.
        m_packet->pos = -1;
        return m_state.writeAndEmpty(m_packet.get(), m_stream);
    }

    // Each packet is passed on as it comes, so there is nothing to drain.
    void markFinished() override { m_isFinished = true; }

private:
    MediaWriter::State& m_state;
    AVStream* m_stream;
    AVRational m_sourceTimeBase;
    av::Packet m_packet = av::makePacket();
    bool m_isFinished = false;
};

class SubtitleTrack final : public SubtitleWriterInput {
public:
    SubtitleTrack(MediaWriter::State& state, av::Codec encoder, AVStream* stream)
        : m_state(state), m_encoder(std::move(encoder)), m_stream(stream) {}

    // Re-encodes the reader's current cue. A call without a cue, or with one that encodes to
    // nothing, returns true, so the caller can go on with the next.
    bool append(const SubtitleReader& source) override {
        if (m_isFinished || m_state.hasFailed()) return false;
        const SubtitleReader::State& from = source.state();
        if (!from.hasCue) return true;
        const int64_t time = from.packet->pts != AV_NOPTS_VALUE ? from.packet->pts : from.packet->dts;
        if (time == AV_NOPTS_VALUE) return true;  // a cue with no place in time can't be shown
        // The encoder reads the cue's text only; its times go on the packet, as milliseconds
        // from the packet's own time.
        AVSubtitle cue = from.cue;
        // A signed difference, so an end before the start shows up as negative instead of
        // wrapping. If the cue states no usable end, the reader's duration, also in milliseconds,
        // stands in.
        int64_t shown = int64_t(cue.end_display_time) - int64_t(cue.start_display_time);
        if (cue.end_display_time == 0 || cue.end_display_time == UINT32_MAX || shown <= 0) shown = from.cueDuration;
        // The cue's start is an offset from its packet. A packet at 5000 ms with a cue from 200 to
        // 2200 starts at 5200 and is shown for 2000.
        const int64_t start =
            av_rescale_q(time, from.stream().time_base, AVRational{1, 1000}) + int64_t(cue.start_display_time);
        // The offset now counts in the packet's time and must not be applied again. Only the local
        // copy changes; its text still belongs to the reader, so it isn't freed here.
        cue.start_display_time = 0;
        cue.end_display_time = uint32_t(std::max<int64_t>(shown, 0));
        const int size = avcodec_encode_subtitle(m_encoder.get(), m_buffer.data(), int(m_buffer.size()), &cue);
        if (size < 0) {
            m_state.fail(std::string("the subtitles couldn’t be converted"));
            return false;
        }
        if (size == 0) return true;
        if (av_new_packet(m_packet.get(), size) < 0) {
            m_state.fail(std::string("out of memory"));
            return false;
        }
        std::memcpy(m_packet->data, m_buffer.data(), size_t(size));
        m_packet->pts = m_packet->dts = av_rescale_q(start, AVRational{1, 1000}, m_stream->time_base);
        m_packet->duration = av_rescale_q(shown, AVRational{1, 1000}, m_stream->time_base);
        // Each cue can be read without the ones before it, so a player may start at any of them.
        m_packet->flags |= AV_PKT_FLAG_KEY;
        return m_state.writeAndEmpty(m_packet.get(), m_stream);
    }

    // The subtitle encoder returns each cue's bytes in the same call, so no flush is needed.
    void markFinished() override { m_isFinished = true; }

private:
    MediaWriter::State& m_state;
    av::Codec m_encoder;
    AVStream* m_stream;
    av::Packet m_packet = av::makePacket();
    std::vector<uint8_t> m_buffer = std::vector<uint8_t>(1 << 20);  // the most one cue may take
    bool m_isFinished = false;
};

// The later lines rely on av::fail not returning. A missing encoder is reported as unsupported,
// lack of memory as a write failure.
av::Codec allocateEncoder(const AVCodec* codec) {
    if (!codec) av::fail(Unsupported, AVERROR_ENCODER_NOT_FOUND);
    av::Codec context(avcodec_alloc_context3(codec));
    if (!context) av::fail(Writing, AVERROR(ENOMEM));
    return context;
}

// Opens a configured encoder for `context` and adds the stream it feeds.
AVStream* openInto(AVFormatContext* context, AVCodecContext& encoder) {
    // Set before opening, since the encoder then puts its headers into its extradata instead of
    // the packets. The parameters copied to the stream below carry them to the container, so they
    // can be copied only once it is open.
    if (context->oformat->flags & AVFMT_GLOBALHEADER) encoder.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av::check(avcodec_open2(&encoder, encoder.codec, nullptr), Unsupported);
    AVStream* stream = avformat_new_stream(context, nullptr);
    if (!stream) av::fail(Writing, AVERROR(ENOMEM));
    av::check(avcodec_parameters_from_context(stream->codecpar, &encoder), Writing);
    // A request only: the muxer may choose another when the header is written.
    stream->time_base = encoder.time_base;
    return stream;
}

}  // namespace

MediaWriter::MediaWriter(const std::filesystem::path& path, ContainerFormat format, WriterOptions options)
    : m_state(std::make_unique<State>()) {
    m_state->path = path;
    m_state->format = format;
    m_state->options = options;
    av::quietLibraries();
    AVFormatContext* context = nullptr;
    // The path is only noted here; the file is created by avio_open. The context goes into the
    // State straight after, so it is freed if opening throws.
    av::check(avformat_alloc_output_context2(&context, nullptr, muxerName(format), path.c_str()), Writing);
    m_state->output.context = context;
    // Without tags of their own, these formats would otherwise carry FFmpeg's name as a tag.
    if (!carriesTags(format)) context->flags |= AVFMT_FLAG_BITEXACT;
    const int opened = avio_open(&context->pb, path.c_str(), AVIO_FLAG_WRITE);
    av::check(opened, av::writingKind(opened));
}

MediaWriter::~MediaWriter() {
    // Encoders go before the container that their streams belong to.
    m_state->inputs.clear();
}

// Everything must be set on the encoder before openInto() opens it. The track is owned by the
// writer, and the returned reference lasts as long as the writer does.
AudioWriterInput& MediaWriter::addAudioTrack(const AudioEncoderSettings& settings) {
    // Two stored precisions exist for PCM and FLAC: a depth of 16 or less gives 16 bits, and
    // anything above, 20 or 32 included, gives 24.
    const bool isDeep = settings.bitDepth > 16;
    AVCodecID id = AV_CODEC_ID_AAC;
    AVSampleFormat sampleFormat = AV_SAMPLE_FMT_FLTP;
    switch (settings.codec) {
    case AudioCodec::Aac: break;
    case AudioCodec::PcmLittleEndian:
        id = isDeep ? AV_CODEC_ID_PCM_S24LE : AV_CODEC_ID_PCM_S16LE;
        sampleFormat = isDeep ? AV_SAMPLE_FMT_S32 : AV_SAMPLE_FMT_S16;
        break;
    case AudioCodec::PcmBigEndian:
        id = isDeep ? AV_CODEC_ID_PCM_S24BE : AV_CODEC_ID_PCM_S16BE;
        sampleFormat = isDeep ? AV_SAMPLE_FMT_S32 : AV_SAMPLE_FMT_S16;
        break;
    case AudioCodec::Flac:
        id = AV_CODEC_ID_FLAC;
        sampleFormat = isDeep ? AV_SAMPLE_FMT_S32 : AV_SAMPLE_FMT_S16;
        break;
    }
    av::Codec encoder = allocateEncoder(avcodec_find_encoder(id));
    encoder->sample_fmt = sampleFormat;
    encoder->sample_rate = settings.sampleRate;
    av_channel_layout_default(&encoder->ch_layout, settings.channels);
    encoder->bit_rate = settings.bitRate;
    // 24-bit sound travels in 32-bit samples, so the sample format alone doesn't tell the encoder
    // the real precision. AAC takes floats and has none to state.
    if (settings.codec != AudioCodec::Aac) encoder->bits_per_raw_sample = isDeep ? 24 : 16;
    // One tick per sample, which is the unit AudioTrack counts its times in.
    encoder->time_base = AVRational{1, settings.sampleRate};
    encoder->thread_count = settings.threads;
    AVStream* stream = openInto(m_state->output.context, *encoder);

    auto track = std::make_unique<AudioTrack>(*m_state, std::move(encoder), stream);
    track->configure(settings.channels);
    AudioTrack& input = *track;
    m_state->inputs.push_back(std::move(track));
    return input;
}

// The thread count is scaled by three halves, rounded down: 4 becomes 6, which also reaches the
// look-ahead setting for H.264, while 3 becomes 4. The values 0 and 1 pass unchanged, 0 leaving
// the choice to the encoder.
VideoWriterInput& MediaWriter::addVideoTrack(const VideoEncoderSettings& settings) {
    const bool isHevc = settings.codec == VideoCompression::Hevc;
    const AVCodec* codec = avcodec_find_encoder_by_name(isHevc ? "libx265" : "libx264");
    // Used when FFmpeg was built without the named library. The options set by name further down
    // go unchecked, so an encoder that doesn't know one still opens.
    if (!codec) codec = avcodec_find_encoder(isHevc ? AV_CODEC_ID_HEVC : AV_CODEC_ID_H264);
    av::Codec encoder = allocateEncoder(codec);
    encoder->width = settings.width;
    encoder->height = settings.height;
    encoder->pix_fmt = settings.bitDepth > 8 ? AV_PIX_FMT_YUV420P10LE : AV_PIX_FMT_YUV420P;
    av::applyColorTags(*encoder, settings.color);
    // Tells the encoder the nominal rate, 30 when unknown. The actual timing comes from each
    // picture's own time, so an uneven source keeps its pace.
    encoder->framerate = av_d2q(settings.frameRate > 0 ? settings.frameRate : 30, 100000);
    encoder->time_base = AVRational{1, 90000};
    encoder->bit_rate = settings.bitRate;
    // Zero keeps the encoder's own default distance between key frames.
    if (settings.keyFrameInterval > 0) encoder->gop_size = settings.keyFrameInterval;
    if (!settings.isReorderingAllowed) encoder->max_b_frames = 0;
    // Frame threads wait on one another's rows, so x264 and x265 run half again as many threads
    // as the cores they are to keep busy (their own choice when left to themselves).
    encoder->thread_count = settings.threads > 1 ? settings.threads * 3 / 2 : settings.threads;
    // x264 weighs each file's first forty pictures on its look-ahead thread while every frame
    // thread waits; with the one look-ahead thread it picks for six threads, that stretch left
    // most cores idle at every file's start (a good share of a short clip). Two look-ahead
    // threads, as x264 takes for itself at twelve: four 3 s 1080p clips took 10 % less time, the
    // files came out 7 % smaller at the same SSIM (±0.0005). More split its estimates too finely
    // (three lost 0.006 SSIM).
    if (!isHevc && encoder->thread_count >= 6) av_opt_set(encoder->priv_data, "x264-params", "lookahead-threads=2", 0);
    if (!settings.profile.empty()) av_opt_set(encoder->priv_data, "profile", settings.profile.c_str(), 0);
    // x265 writes its own banner and statistics to the console unless told not to.
    if (isHevc) av_opt_set(encoder->priv_data, "x265-params", "log-level=none", 0);
    // The stream exists only from here on, and openInto() fills its parameters from the encoder,
    // so the tag, the frame rate and the display matrix have to follow.
    AVStream* stream = openInto(m_state->output.context, *encoder);
    stream->avg_frame_rate = encoder->framerate;
    // Apple's players only take HEVC in MP4 under this tag.
    if (isHevc) stream->codecpar->codec_tag = MKTAG('h', 'v', 'c', '1');
    if (settings.displayMatrix && !av::setDisplayMatrix(*stream, *settings.displayMatrix))
        av::fail(Writing, AVERROR(ENOMEM));

    auto track = std::make_unique<VideoTrack>(*m_state, std::move(encoder), stream);
    VideoTrack& input = *track;
    m_state->inputs.push_back(std::move(track));
    return input;
}

// Sets up a track whose packets are taken over as they are, so the stream's description is copied
// from the source and no encoder is opened.
CopiedWriterInput& MediaWriter::addCopiedTrack(const PacketReader& source) {
    const AVStream& from = source.state().stream();
    AVFormatContext* context = m_state->output.context;
    // Only a clear yes is accepted: FFmpeg answers 0 for a codec the container can't hold and a
    // negative value when it doesn't know.
    if (avformat_query_codec(context->oformat, from.codecpar->codec_id, FF_COMPLIANCE_NORMAL) != 1)
        av::fail(Unsupported, AVERROR_MUXER_NOT_FOUND);
    AVStream* stream = avformat_new_stream(context, nullptr);
    if (!stream) av::fail(Writing, AVERROR(ENOMEM));
    av::check(avcodec_parameters_copy(stream->codecpar, from.codecpar), Writing);
    // The muxer picks the sample entry of its own container; HEVC keeps 'hvc1', the one entry
    // every player takes.
    const bool isHvc1 = from.codecpar->codec_tag == MKTAG('h', 'v', 'c', '1');
    stream->codecpar->codec_tag = isHvc1 ? MKTAG('h', 'v', 'c', '1') : 0;
    stream->time_base = from.time_base;
    stream->avg_frame_rate = from.avg_frame_rate;
    stream->disposition = from.disposition;
    // A new stream starts without tags, and of the source's only the language is carried over.
    if (const AVDictionaryEntry* language = av_dict_get(from.metadata, "language", nullptr, 0))
        av_dict_set(&stream->metadata, "language", language->value, 0);
    if (const auto matrix = av::displayMatrix(from); matrix && !av::setDisplayMatrix(*stream, *matrix))
        av::fail(Writing, AVERROR(ENOMEM));

    auto track = std::make_unique<CopiedTrack>(*m_state, stream, from.time_base);
    CopiedTrack& input = *track;
    m_state->inputs.push_back(std::move(track));
    return input;
}

// Whatever text format the source has, the cues are written as MP4 timed text, so a container that
// doesn't take that is refused before anything is added.
SubtitleWriterInput& MediaWriter::addSubtitleTrack(const SubtitleReader& source) {
    const SubtitleReader::State& from = source.state();
    AVFormatContext* context = m_state->output.context;
    if (avformat_query_codec(context->oformat, AV_CODEC_ID_MOV_TEXT, FF_COMPLIANCE_NORMAL) != 1)
        av::fail(Unsupported, AVERROR_MUXER_NOT_FOUND);
    av::Codec encoder = allocateEncoder(avcodec_find_encoder(AV_CODEC_ID_MOV_TEXT));
    encoder->time_base = AVRational{1, 1000};
    // The cues' styles (ASS) come in the decoder's header; the encoder reads them from its own.
    if (from.decoder->subtitle_header && from.decoder->subtitle_header_size > 0) {
        // Allocated with FFmpeg's allocator because the encoder's context frees it. The extra
        // zeroed byte ends the text, which is read as a string.
        encoder->subtitle_header = static_cast<uint8_t*>(av_mallocz(size_t(from.decoder->subtitle_header_size) + 1));
        if (!encoder->subtitle_header) av::fail(Writing, AVERROR(ENOMEM));
        std::memcpy(encoder->subtitle_header, from.decoder->subtitle_header, size_t(from.decoder->subtitle_header_size));
        encoder->subtitle_header_size = from.decoder->subtitle_header_size;
    }
    AVStream* stream = openInto(context, *encoder);
    stream->disposition = from.stream().disposition;
    if (const AVDictionaryEntry* language = av_dict_get(from.stream().metadata, "language", nullptr, 0))
        av_dict_set(&stream->metadata, "language", language->value, 0);

    auto track = std::make_unique<SubtitleTrack>(*m_state, std::move(encoder), stream);
    SubtitleTrack& input = *track;
    m_state->inputs.push_back(std::move(track));
    return input;
}

// Takes effect only if called before start(), which is where the tags and the cover are read.
void MediaWriter::setMetadata(ContainerMetadata metadata) { m_state->metadata = std::move(metadata); }

// All tracks must have been added by now, because the header describes every stream. No track may
// be fed earlier, as a packet can't be written before the header.
void MediaWriter::start() {
    State& state = *m_state;
    AVFormatContext* context = state.output.context;
    const bool hasTags = carriesTags(state.format);
    if (hasTags) {
        for (const auto& [key, value] : state.metadata.tags) av_dict_set(&context->metadata, key.c_str(), value.c_str(), 0);
    }
    const auto& cover = state.metadata.coverArt;
    // The cover is a video stream with a single picture, marked as attached. It is added after the
    // caller's tracks, so those keep the lower stream indexes.
    if (hasTags && cover && !cover->empty()) {
        AVStream* stream = avformat_new_stream(context, nullptr);
        if (!stream) av::fail(Writing, AVERROR(ENOMEM));
        stream->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
        stream->codecpar->codec_id = isPng(*cover) ? AV_CODEC_ID_PNG : AV_CODEC_ID_MJPEG;
        std::tie(stream->codecpar->width, stream->codecpar->height) = pictureSize(stream->codecpar->codec_id, *cover);
        stream->disposition = AV_DISPOSITION_ATTACHED_PIC;
        stream->time_base = AVRational{1, 90000};
        state.coverStream = stream->index;
    }
    AVDictionary* options = nullptr;
    // Moves the index to the front so that playback can begin before the whole file has arrived.
    // The move happens while the trailer is written, which makes finish() take longer for a large
    // file.
    if (state.options.isFastStart) av_dict_set(&options, "movflags", "+faststart", 0);
    // A WAV past 4 GiB (hours of 24-bit, 96 kHz sound) needs the 64-bit header; auto keeps the
    // plain one for everything smaller.
    if (state.format == ContainerFormat::Wav) av_dict_set(&options, "rf64", "auto", 0);
    const int written = avformat_write_header(context, &options);
    // FFmpeg leaves the options that the muxer didn't know in the dictionary, so it is freed on
    // success and failure alike, before the check may throw.
    av_dict_free(&options);
    av::check(written, av::writingKind(written));
    // Set only once the header is written; finish() refuses to write a trailer without it.
    state.isStarted = true;
    if (state.coverStream >= 0) {
        av::Packet packet = av::makePacket();
        av::check(av_new_packet(packet.get(), int(cover->size())), Writing);
        std::memcpy(packet->data, cover->data(), cover->size());
        packet->stream_index = state.coverStream;
        packet->flags |= AV_PKT_FLAG_KEY;
        packet->pts = packet->dts = 0;
        // writePacket() has released the lock by now, so the two status functions can take it
        // again.
        if (!state.writePacket(packet.get())) throw MediaFailure(failureKind(), "cover", failureReason());
    }
}

bool MediaWriter::isFailed() const { return m_state->hasFailed(); }

const std::filesystem::path& MediaWriter::path() const { return m_state->path; }

MediaFailure::Kind MediaWriter::failureKind() const {
    std::lock_guard guard(m_state->lock);
    return m_state->failureKind;
}

std::optional<std::string> MediaWriter::failureReason() const {
    std::lock_guard guard(m_state->lock);
    return m_state->failureReason;
}

// Must be called when no thread is still feeding a track, since it ends every track itself. On an
// early throw the file stays open until the writer is destroyed.
void MediaWriter::finish() {
    State& state = *m_state;
    auto throwFailure = [&] {
        const auto reason = failureReason();
        throw MediaFailure(failureKind(), reason.value_or(std::string()), reason);
    };
    // A writer that was never started has no header to complete, so it fails without a reason. An
    // earlier failure keeps its own.
    if (!state.isStarted) state.fail(std::nullopt);
    if (state.hasFailed()) throwFailure();
    // Runs without the lock, because flushing an encoder writes packets and each takes it. The
    // last pictures and samples may still fail here, hence the second check.
    for (auto& input : state.inputs) input->markFinished();
    if (state.hasFailed()) throwFailure();
    std::lock_guard guard(state.lock);
    AVFormatContext* context = state.output.context;
    int result = av_write_trailer(context);
    const int closed = avio_closep(&context->pb);
    // Closing writes out what is still buffered, so a full disk may show up only now. If the
    // trailer failed as well, its error is the one reported.
    if (result >= 0) result = closed;
    state.isClosed = true;
    if (result < 0) {
        state.failLocked(av::failureReason("closing the file", result), av::writingKind(result));
        // Reads the fields directly: the lock is held here, and failureKind() or failureReason()
        // would wait for it forever.
        throw MediaFailure(state.failureKind, av::errorText(result), state.failureReason);
    }
}

// May be called while other threads append: the lock lets a packet being written finish, and later
// ones are refused. After a completed finish() it does nothing.
void MediaWriter::cancel() {
    std::lock_guard guard(m_state->lock);
    if (m_state->isClosed) return;
    m_state->isClosed = true;
    // Marks the writer failed without a reason, so appends return false and finish() throws. A
    // failure recorded before keeps its reason.
    m_state->failLocked(std::nullopt);
    // No trailer is written, and the partial file stays on disk for the caller to remove.
    avio_closep(&m_state->output.context->pb);
}

}  // namespace quarrix
