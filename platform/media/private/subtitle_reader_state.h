// The inside of a SubtitleReader, for the writer that encodes its cues anew.
#pragma once

#include "platform/media/private/av_handles.h"
#include "platform/media/subtitle_reader.h"

namespace quarrix {

struct SubtitleReader::State {
    av::Input input;
    av::Codec decoder;
    int streamIndex = 0;
    av::Packet packet = av::makePacket();
    AVSubtitle cue{};       // the current cue; its times are the packet's
    bool hasCue = false;
    int64_t cueDuration = 0;  // milliseconds the packet states, 0 when it states none

    const AVStream& stream() const { return *input->streams[streamIndex]; }
    void clearCue() {
        if (hasCue) avsubtitle_free(&cue);
        hasCue = false;
    }
    ~State() { clearCue(); }
};

}  // namespace quarrix
