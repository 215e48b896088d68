// The facts of a video file that planning needs: length, stored size and turn, frame and bit
// rate, sound channels, size on disk and whether the picture is high dynamic range. Made by
// VideoOps::inspect, or by hand in tests and for estimates.
#pragma once

#include <cstdint>

namespace quarrix {

struct VideoSize {
    double width = 0;
    double height = 0;
    bool operator==(const VideoSize&) const = default;
};

struct VideoInfo {
    double duration = 0;         // seconds
    VideoSize naturalSize;       // pixels as stored, before the track's turn
    bool isQuarterTurned = false;  // shown turned by exactly a quarter (mirrored ones included)
    double frameRate = 0;        // frames per second; 0 when the file gives none
    double videoBitrate = 0;     // bits per second; 0 when the file gives none
    int audioChannels = 0;       // the most channels of any sound track; 0 without sound
    int64_t fileSize = 0;        // bytes; 0 when the file system does not tell
    bool isHDR = false;          // PQ or HLG pictures

    VideoSize displaySize() const {
        return isQuarterTurned ? VideoSize{naturalSize.height, naturalSize.width} : naturalSize;
    }
    bool hasAudio() const { return audioChannels > 0; }
    bool operator==(const VideoInfo&) const = default;
};

}  // namespace quarrix
