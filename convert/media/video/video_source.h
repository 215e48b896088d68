// Opening a video file for the engine: the asset and the facts of it, with every failure already
// turned into the VideoError a user sees. Shared by inspection and transcoding, so both read a
// file the same way and the file is probed once per transcode.
#pragma once

#include "catalog/video_error.h"
#include "convert/media/video/video_info.h"
#include "platform/media/media_failure.h"
#include "platform/media/media_asset.h"

#include <filesystem>
#include <memory>

namespace quarrix {

struct VideoSource {
    std::shared_ptr<const MediaAsset> asset;
    TrackInfo video;  // the first video track
    VideoInfo info;
    // The length the file claims, in seconds; 0 when it is only a guess from the bit rate. A
    // transcode whose tracks reach less than half of what they claim fails as cut short.
    double claimedDuration = 0;
};

// The VideoError for a source or decoder the media layer can't open: the system's reason when
// it refused the file, "it’s damaged" or "it stopped partway" for a file of a format we know,
// else "this format isn’t supported". FFmpeg's own words go to the debug log only.
VideoError unreadableVideo(const MediaFailure& failure);

// Throws VideoError in the order a user would want to hear it: unreadable format, copy
// protection, no video, then a video with no playable frames.
VideoSource openVideoSource(const std::filesystem::path& file);

}  // namespace quarrix
