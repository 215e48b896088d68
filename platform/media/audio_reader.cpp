#include "platform/media/audio_reader.h"

#include "platform/media/private/av_failure.h"
#include "platform/media/private/av_handles.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/channel_layout.h>
#include <libavutil/intreadwrite.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <string>

namespace quarrix {

namespace {

constexpr auto Setup = MediaFailure::Kind::Unreadable;
// Frames in a row a decoder may refuse before the sound counts as unreadable from there on.
constexpr int maximumRefusals = 64;

std::string layoutText(const AVChannelLayout& layout) {
    AVChannelLayout described{};
    // A layout of unknown order ("2 channels" from a WAV without a mask) gets the usual one for
    // its count, so the mix-down knows which channel is which.
    if (layout.order == AV_CHANNEL_ORDER_UNSPEC || layout.order == AV_CHANNEL_ORDER_CUSTOM)
        av_channel_layout_default(&described, layout.nb_channels);
    else
        av_channel_layout_copy(&described, &layout);
    char text[128] = {};
    av_channel_layout_describe(&described, text, sizeof text);
    av_channel_layout_uninit(&described);
    return text;
}

struct FilterInOut {
    AVFilterInOut* list = nullptr;
    ~FilterInOut() { avfilter_inout_free(&list); }
};

}  // namespace

struct AudioReader::State {
    struct Source {
        int streamIndex = 0;
        av::Codec decoder;
        AVFilterContext* buffer = nullptr;
        bool hasCleanFrame = false;  // the decoder has given a whole frame
    };

    av::Input input;
    std::vector<Source> sources;
    av::Graph graph;
    AVFilterContext* sink = nullptr;
    av::Packet packet = av::makePacket();
    av::Frame decoded = av::makeFrame();
    av::Frame output = av::makeFrame();
    bool isInputEnded = false;
    int channels = 0;
    int sampleRate = 0;
    int64_t framesDelivered = 0;
    bool isDamaged = false;    // a packet or frame was refused as damaged and passed over
    double longestFrame = 0;   // seconds of the longest frame decoded
    double trimmed = 0;        // seconds the demuxer had the decoders drop (delay and padding)

    Source* sourceFor(int streamIndex) {
        for (auto& source : sources)
            if (source.streamIndex == streamIndex) return &source;
        return nullptr;
    }

    // Moves every frame the decoder has ready into the mixing graph. A frame the decoder
    // refuses is passed over, as players do, and noted: decoders give many codes for damaged
    // data (an AAC channel layout cut off gives -1), and none of them is the system's. Before
    // the first whole frame a refusal is only the start of a stream cut mid-frame (a recording
    // of a broadcast), which players skip too.
    int drain(Source& source) {
        int refusals = 0;
        for (;;) {
            int received = avcodec_receive_frame(source.decoder.get(), decoded.get());
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return 0;
            if (received == AVERROR(ENOMEM)) return received;
            if (received < 0) {
                noteRefusal(source);
                // A decoder that refuses frame after frame has nothing more to give.
                if (++refusals > maximumRefusals) return received;
                continue;
            }
            if (decoded->decode_error_flags || (decoded->flags & AV_FRAME_FLAG_CORRUPT)) noteRefusal(source);
            else source.hasCleanFrame = true;
            if (decoded->sample_rate > 0)
                longestFrame = std::max(longestFrame, double(decoded->nb_samples) / decoded->sample_rate);
            decoded->pts = decoded->best_effort_timestamp;
            const int added = av_buffersrc_add_frame_flags(source.buffer, decoded.get(), AV_BUFFERSRC_FLAG_KEEP_REF);
            av_frame_unref(decoded.get());
            if (added < 0) return added;
        }
    }

    void noteRefusal(const Source& source) {
        if (source.hasCleanFrame) isDamaged = true;
    }

    void buildGraph(const AudioReaderSettings& settings) {
        graph.reset(avfilter_graph_alloc());
        if (!graph) av::fail(Setup, AVERROR(ENOMEM));
        graph->nb_threads = 1;
        FilterInOut outputs;
        for (size_t i = 0; i < sources.size(); ++i) {
            const AVCodecContext& decoder = *sources[i].decoder;
            const AVRational timeBase = decoder.pkt_timebase.num ? decoder.pkt_timebase : AVRational{1, decoder.sample_rate};
            const std::string arguments = "time_base=" + std::to_string(timeBase.num) + "/" + std::to_string(timeBase.den) +
                                          ":sample_rate=" + std::to_string(decoder.sample_rate) +
                                          ":sample_fmt=" + av_get_sample_fmt_name(decoder.sample_fmt) +
                                          ":channel_layout=" + layoutText(decoder.ch_layout);
            const std::string name = "in" + std::to_string(i);
            av::check(avfilter_graph_create_filter(&sources[i].buffer, avfilter_get_by_name("abuffer"), name.c_str(),
                                                   arguments.c_str(), nullptr, graph.get()),
                      Setup);
            AVFilterInOut* entry = avfilter_inout_alloc();
            if (!entry) av::fail(Setup, AVERROR(ENOMEM));
            entry->name = av_strdup(name.c_str());
            entry->filter_ctx = sources[i].buffer;
            entry->pad_idx = 0;
            entry->next = outputs.list;
            outputs.list = entry;
        }
        av::check(avfilter_graph_create_filter(&sink, avfilter_get_by_name("abuffersink"), "out", nullptr, nullptr,
                                               graph.get()),
                  Setup);
        FilterInOut inputs;
        inputs.list = avfilter_inout_alloc();
        if (!inputs.list) av::fail(Setup, AVERROR(ENOMEM));
        inputs.list->name = av_strdup("out");
        inputs.list->filter_ctx = sink;

        AVChannelLayout wanted{};
        av_channel_layout_default(&wanted, settings.channels);
        char wantedText[128] = {};
        av_channel_layout_describe(&wanted, wantedText, sizeof wantedText);
        av_channel_layout_uninit(&wanted);

        std::string description;
        for (size_t i = 0; i < sources.size(); ++i) description += "[in" + std::to_string(i) + "]";
        // Tracks are summed at full level, as a plain mix of the file's tracks would be.
        if (sources.size() > 1)
            description += "amix=inputs=" + std::to_string(sources.size()) + ":duration=longest:normalize=0,";
        description += "aresample=" + std::to_string(settings.sampleRate) +
                       ",aformat=sample_fmts=flt:sample_rates=" + std::to_string(settings.sampleRate) +
                       ":channel_layouts=" + wantedText + "[out]";
        // The parser takes ownership of the lists it consumes and leaves the rest to us.
        av::check(avfilter_graph_parse_ptr(graph.get(), description.c_str(), &inputs.list, &outputs.list, nullptr),
                  Setup);
        av::check(avfilter_graph_config(graph.get(), nullptr), Setup);
    }
};

AudioReader::AudioReader(const MediaAsset& asset, const std::vector<int>& trackIndices, AudioReaderSettings settings)
    : m_state(std::make_unique<State>()) {
    State& state = *m_state;
    state.input = av::openInput(asset);
    state.channels = settings.channels;
    state.sampleRate = settings.sampleRate;
    for (unsigned i = 0; i < state.input->nb_streams; ++i) {
        AVStream* stream = state.input->streams[i];
        const bool isAudio = stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO;
        const bool isWanted = trackIndices.empty()
                                  ? isAudio
                                  : std::find(trackIndices.begin(), trackIndices.end(), int(i)) != trackIndices.end();
        if (!isWanted || !isAudio) {
            stream->discard = AVDISCARD_ALL;
            continue;
        }
        state.sources.push_back({int(i), av::openDecoder(stream, settings.threads), nullptr});
    }
    if (state.sources.empty()) av::fail(MediaFailure::Kind::Unsupported, AVERROR_STREAM_NOT_FOUND);
    state.buildGraph(settings);
}

AudioReader::~AudioReader() = default;

std::optional<AudioBlock> AudioReader::next() {
    State& state = *m_state;
    if (isFailed()) return std::nullopt;
    auto failWith = [this](int code) -> std::optional<AudioBlock> {
        setFailed(av::failureReason("decoding sound", code));
        return std::nullopt;
    };
    auto noteDecoding = [this, &state] {
        if (state.isDamaged) noteDamage();
        noteUnit(state.longestFrame);
        if (state.trimmed > 0) {
            noteTrimmed(state.trimmed);
            state.trimmed = 0;
        }
    };
    for (;;) {
        av_frame_unref(state.output.get());
        const int pulled = av_buffersink_get_frame(state.sink, state.output.get());
        noteDecoding();
        if (pulled >= 0) {
            AudioBlock block;
            block.samples = reinterpret_cast<const float*>(state.output->data[0]);
            block.frames = state.output->nb_samples;
            block.channels = state.channels;
            const AVRational timeBase = av_buffersink_get_time_base(state.sink);
            block.presentationTime = state.output->pts != AV_NOPTS_VALUE
                                         ? double(state.output->pts) * av_q2d(timeBase)
                                         : double(state.framesDelivered) / state.sampleRate;
            state.framesDelivered += block.frames;
            noteDelivered(double(state.framesDelivered) / state.sampleRate);
            return block;
        }
        if (pulled == AVERROR_EOF) return std::nullopt;
        if (pulled != AVERROR(EAGAIN)) return failWith(pulled);
        if (state.isInputEnded) return std::nullopt;

        const int read = av_read_frame(state.input.get(), state.packet.get());
        if (read == AVERROR_EOF) {
            state.isInputEnded = true;
            for (auto& source : state.sources) {
                avcodec_send_packet(source.decoder.get(), nullptr);
                if (const int drained = state.drain(source); drained < 0) return failWith(drained);
                if (const int closed = av_buffersrc_add_frame(source.buffer, nullptr); closed < 0) return failWith(closed);
            }
            continue;
        }
        if (read < 0) return failWith(read);
        State::Source* source = state.sourceFor(state.packet->stream_index);
        if (source) {
            // The demuxer marks a packet it found broken (a cut last packet, a bad checksum).
            if (state.packet->flags & AV_PKT_FLAG_CORRUPT) state.isDamaged = true;
            // The encoder's delay and padding, which the decoder drops as the demuxer says.
            size_t size = 0;
            const uint8_t* skip = av_packet_get_side_data(state.packet.get(), AV_PKT_DATA_SKIP_SAMPLES, &size);
            if (skip && size >= 8 && source->decoder->sample_rate > 0)
                state.trimmed += double(AV_RL32(skip)) / source->decoder->sample_rate +
                                 double(AV_RL32(skip + 4)) / source->decoder->sample_rate;
            const int sent = avcodec_send_packet(source->decoder.get(), state.packet.get());
            av_packet_unref(state.packet.get());
            if (sent == AVERROR(ENOMEM)) return failWith(sent);
            if (sent < 0 && sent != AVERROR(EAGAIN)) state.noteRefusal(*source);
            if (const int drained = state.drain(*source); drained < 0) return failWith(drained);
        } else {
            av_packet_unref(state.packet.get());
        }
    }
}

}  // namespace quarrix
