#include "platform/media/packet_reader.h"

#include "platform/media/private/av_failure.h"
#include "platform/media/private/packet_reader_state.h"

namespace quarrix {

PacketReader::PacketReader(const MediaAsset& asset, int trackIndex) : m_state(std::make_unique<State>()) {
    State& state = *m_state;
    state.input = av::openInput(asset);
    if (trackIndex < 0 || unsigned(trackIndex) >= state.input->nb_streams)
        av::fail(MediaFailure::Kind::Unsupported, AVERROR_STREAM_NOT_FOUND);
    for (unsigned i = 0; i < state.input->nb_streams; ++i)
        if (int(i) != trackIndex) state.input->streams[i]->discard = AVDISCARD_ALL;
    state.streamIndex = trackIndex;
}

PacketReader::~PacketReader() = default;

bool PacketReader::next() {
    State& state = *m_state;
    if (isFailed()) return false;
    for (;;) {
        av_packet_unref(state.packet.get());
        const int read = av_read_frame(state.input.get(), state.packet.get());
        if (read == AVERROR_EOF) return false;
        if (read < 0) {
            setFailed(av::failureReason("reading packets", read));
            return false;
        }
        if (state.packet->stream_index == state.streamIndex) {
            // Packets come in decoding order, where a picture shown late is read early; their
            // summed lengths tell how much was read. Only without lengths does the latest
            // presentation time stand in.
            const int64_t length = state.packet->duration;
            state.hasAllLengths = state.hasAllLengths && length > 0;
            if (length > 0) state.summedLength += double(length) * av_q2d(state.stream().time_base);
            noteDelivered(state.hasAllLengths ? state.summedLength : presentationTime());
            return true;
        }
    }
}

double PacketReader::presentationTime() const {
    const State& state = *m_state;
    const AVStream& stream = state.stream();
    int64_t time = state.packet->pts != AV_NOPTS_VALUE ? state.packet->pts : state.packet->dts;
    if (time == AV_NOPTS_VALUE) return 0;
    if (stream.start_time != AV_NOPTS_VALUE) time -= stream.start_time;
    return double(time) * av_q2d(stream.time_base);
}

}  // namespace quarrix
