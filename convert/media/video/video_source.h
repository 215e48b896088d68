// Opening a video file for the engine: the asset and the facts of it, with every failure already
// turned into the VideoError a user sees. Shared by inspection and transcoding, so both read a
// file the same way and the file is probed once per transcode.
#pragma once

#include "convert/media/video/video_info.h"
#include "platform/media/media_asset.h"

#include <filesystem>
#include <memory>

namespace quarrix {

struct VideoSource {
    std::shared_ptr<const MediaAsset> asset;
    TrackInfo video;  // the first video track
    VideoInfo info;
};

// Throws VideoError in the order a user would want to hear it: unreadable format, copy
// protection, no video, then a video with no playable frames.
VideoSource openVideoSource(const std::filesystem::path& file);

}  // namespace quarrix
