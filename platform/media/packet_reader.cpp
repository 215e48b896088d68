#include "platform/media/packet_reader.h"

#include "platform/media/private/av_failure.h"
#include "platform/media/private/packet_reader_state.h"

namespace quarrix {

namespace {

// What the checker refuses or marks as broken is damage; before its first whole frame it is only
// the start of a stream cut between key frames (a broadcast recording), which players skip too.
enum class Checked { Clean, Damaged, Failed };

Checked drainChecker(PacketReader::State& state, int& failure) {
    Checked result = Checked::Clean;
    for (;;) {
        const int received = avcodec_receive_frame(state.checker.get(), state.checked.get());
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return result;
        if (received < 0 && received != AVERROR_INVALIDDATA) {
            failure = received;
            return Checked::Failed;
        }
        const bool isBroken = received < 0 || state.checked->decode_error_flags ||
                              (state.checked->flags & AV_FRAME_FLAG_CORRUPT);
        av_frame_unref(state.checked.get());
        if (!isBroken) state.hasCleanFrame = true;
        else if (state.hasCleanFrame) result = Checked::Damaged;
    }
}

// Decodes `packet` (null: the end of the stream) with the checker.
Checked check(PacketReader::State& state, const AVPacket* packet, int& failure) {
    int sent = avcodec_send_packet(state.checker.get(), packet);
    Checked result = Checked::Clean;
    if (sent == AVERROR(EAGAIN)) {
        result = drainChecker(state, failure);
        if (result == Checked::Failed) return result;
        sent = avcodec_send_packet(state.checker.get(), packet);
    }
    if (sent < 0 && sent != AVERROR_EOF && state.hasCleanFrame) result = Checked::Damaged;
    const Checked drained = drainChecker(state, failure);
    return drained == Checked::Clean ? result : drained;
}

}  // namespace

PacketReader::PacketReader(const MediaAsset& asset, int trackIndex, DecodeCheck check, int threads)
    : m_state(std::make_unique<State>()) {
    State& state = *m_state;
    state.input = av::openInput(asset);
    if (trackIndex < 0 || unsigned(trackIndex) >= state.input->nb_streams)
        av::fail(MediaFailure::Kind::Unsupported, AVERROR_STREAM_NOT_FOUND);
    for (unsigned i = 0; i < state.input->nb_streams; ++i)
        if (int(i) != trackIndex) state.input->streams[i]->discard = AVDISCARD_ALL;
    state.streamIndex = trackIndex;
    if (check == DecodeCheck::EveryPacket) {
        state.checker = av::openDecoder(state.input->streams[trackIndex], threads);
        state.checked = av::makeFrame();
    }
}

PacketReader::~PacketReader() = default;

bool PacketReader::next() {
    State& state = *m_state;
    if (isFailed()) return false;
    auto noteChecked = [this](Checked checked, int failure) {
        if (checked == Checked::Damaged) noteDamage();
        if (checked == Checked::Failed) setFailed(av::failureReason("checking packets", failure));
        return checked != Checked::Failed;
    };
    for (;;) {
        av_packet_unref(state.packet.get());
        const int read = av_read_frame(state.input.get(), state.packet.get());
        if (read == AVERROR_EOF) {
            // What the checker still holds is checked too.
            int failure = 0;
            if (state.checker) noteChecked(check(state, nullptr, failure), failure);
            return false;
        }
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
            if (length > 0) {
                const double seconds = double(length) * av_q2d(state.stream().time_base);
                state.summedLength += seconds;
                noteUnit(seconds);
            }
            if (state.packet->flags & AV_PKT_FLAG_CORRUPT) noteDamage();
            noteDelivered(state.hasAllLengths ? state.summedLength : presentationTime());
            if (state.checker) {
                int failure = 0;
                if (!noteChecked(check(state, state.packet.get(), failure), failure)) return false;
            }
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
