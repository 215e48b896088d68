// Reads one track's encoded packets unchanged, for copying a track into a new container without
// decoding it. A writer takes the track's codec description from the reader
// (MediaWriter::addCopiedTrack) and each packet as it comes. Asked to, the reader also decodes
// each packet it hands out, and notes what the decoder refuses as damaged (see
// hasPassedOverDamage()): a copy is only as whole as the packets it copies.
#pragma once

#include "platform/media/media_asset.h"
#include "platform/media/media_reader.h"

#include <memory>

namespace quarrix {

enum class DecodeCheck {
    None,
    EveryPacket,  // decode each packet as it is read, and note the damage the decoder finds
};

class PacketReader : public MediaReader {
public:
    // Throws MediaFailure when the file cannot be opened or has no such track, or the check's
    // decoder cannot be opened. `threads` are the check's decoder threads.
    PacketReader(const MediaAsset& asset, int trackIndex, DecodeCheck check = DecodeCheck::None, int threads = 1);
    ~PacketReader() override;
    PacketReader(const PacketReader&) = delete;
    PacketReader& operator=(const PacketReader&) = delete;

    // Moves to the track's next packet; false at the end or after a failure (see isFailed()).
    bool next();
    // Seconds from the track's start, of the current packet.
    double presentationTime() const;

    struct State;  // shared with the writer inside the media layer
    const State& state() const { return *m_state; }

private:
    std::unique_ptr<State> m_state;
};

}  // namespace quarrix
