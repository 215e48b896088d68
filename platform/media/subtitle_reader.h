// Reads one text subtitle track (SubRip, ASS, WebVTT, mov_text) and decodes each cue, for a
// writer to encode anew in the form its container takes (MediaWriter::addSubtitleTrack): an MP4
// holds only its own kind of text track, so a Matroska file's subtitles can't be copied as they
// are.
#pragma once

#include "platform/media/media_asset.h"
#include "platform/media/media_reader.h"

#include <memory>

namespace quarrix {

class SubtitleReader : public MediaReader {
public:
    // Throws MediaFailure when the file, the track or its decoder cannot be opened.
    SubtitleReader(const MediaAsset& asset, int trackIndex);
    ~SubtitleReader() override;
    SubtitleReader(const SubtitleReader&) = delete;
    SubtitleReader& operator=(const SubtitleReader&) = delete;

    // Moves to the track's next cue; false at the end or after a failure (see isFailed()). A
    // packet that doesn't decode is passed over and noted (see hasPassedOverDamage()).
    bool next();

    struct State;  // shared with the writer inside the media layer
    const State& state() const { return *m_state; }

private:
    std::unique_ptr<State> m_state;
};

}  // namespace quarrix
