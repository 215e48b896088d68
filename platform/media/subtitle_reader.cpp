/*
 * Walks one subtitle track packet by packet and stops at each packet that decodes to a cue. The
 * constructor opens the file and the decoder; next() then frees the old cue, reads on and leaves
 * the new cue with its packet in the shared state, where a writer picks them up. Damaged packets
 * are noted and passed over, while a read error ends the reading for good.
 */
#include "platform/media/subtitle_reader.h"

#include "platform/media/private/av_failure.h"
#include "platform/media/private/subtitle_reader_state.h"

namespace quarrix {

SubtitleReader::SubtitleReader(const MediaAsset& asset, int trackIndex) : m_state(std::make_unique<State>()) {
    State& state = *m_state;
    state.input = av::openInput(asset);
    if (trackIndex < 0 || unsigned(trackIndex) >= state.input->nb_streams ||
        state.input->streams[trackIndex]->codecpar->codec_type != AVMEDIA_TYPE_SUBTITLE)
        av::fail(MediaFailure::Kind::Unsupported, AVERROR_STREAM_NOT_FOUND);
    for (unsigned i = 0; i < state.input->nb_streams; ++i)
        if (int(i) != trackIndex) state.input->streams[i]->discard = AVDISCARD_ALL;
    state.streamIndex = trackIndex;
    state.decoder = av::openDecoder(state.input->streams[trackIndex], 1);
}

SubtitleReader::~SubtitleReader() = default;

bool SubtitleReader::next() {
    State& state = *m_state;
    if (isFailed()) return false;
    state.clearCue();
    for (;;) {
        // Released here and not after decoding, so that the packet outlives the return: the cue
        // takes its times from it.
        av_packet_unref(state.packet.get());
        const int read = av_read_frame(state.input.get(), state.packet.get());
        if (read == AVERROR_EOF) return false;
        if (read < 0) {
            setFailed(av::failureReason("reading subtitles", read));
            return false;
        }
        if (state.packet->stream_index != state.streamIndex) continue;
        int hasCue = 0;
        const int decoded = avcodec_decode_subtitle2(state.decoder.get(), &state.cue, &hasCue, state.packet.get());
        if (decoded < 0) {
            noteDamage();
            continue;
        }
        if (!hasCue) continue;
        // Set only once the decoder has filled the cue, so clearCue() frees exactly what was
        // allocated.
        state.hasCue = true;
        const AVStream& stream = state.stream();
        // A duration of 180000 in a 1/90000 time base becomes 2000 ms.
        state.cueDuration = state.packet->duration > 0
                                ? av_rescale_q(state.packet->duration, stream.time_base, AVRational{1, 1000})
                                : 0;
        const int64_t time = state.packet->pts != AV_NOPTS_VALUE ? state.packet->pts : state.packet->dts;
        if (time != AV_NOPTS_VALUE) {
            const double start = double(time) * av_q2d(stream.time_base);
            noteDelivered(start + double(state.cueDuration) / 1000);
        }
        return true;
    }
}

}  // namespace quarrix
