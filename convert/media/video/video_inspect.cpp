// Reading the facts of a video file, and what the machine's encoders can do.
#include "convert/media/video/video_ops.h"
#include "convert/media/video/video_source.h"

#include "catalog/video_error.h"
#include "convert/media/media_reasons.h"
#include "platform/media/media_failure.h"
#include "platform/media/video_encoders.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <system_error>

namespace quarrix {

namespace {

constexpr const char* UnsupportedFormat = MediaReason::UnsupportedFormat;

// 16.16 fixed point: one whole.
constexpr int32_t FixedOne = 1 << 16;

bool isQuarterTurned(const VideoTrackFormat& format) {
    if (!format.displayMatrix) return false;
    const DisplayMatrix& matrix = *format.displayMatrix;
    return std::abs(matrix[1]) == FixedOne && std::abs(matrix[3]) == FixedOne;
}

}  // namespace

VideoError unreadableVideo(const MediaFailure& failure) { return VideoError::unreadable(MediaReason::opening(failure)); }

VideoSource openVideoSource(const std::filesystem::path& file) {
    std::shared_ptr<MediaAsset> asset;
    try {
        asset = std::make_shared<MediaAsset>(MediaAsset::open(file));
    } catch (const MediaFailure& failure) {
        throw unreadableVideo(failure);
    }
    const auto& tracks = asset->tracks();
    if (!tracks.empty() && std::none_of(tracks.begin(), tracks.end(), [](const auto& t) { return t.canDecode; }))
        throw VideoError::unreadable(UnsupportedFormat);
    if (std::any_of(tracks.begin(), tracks.end(), [](const auto& t) { return t.video.isEncrypted; }))
        throw VideoError::copyProtected();
    const auto videoTracks = asset->tracks(TrackKind::Video);
    if (videoTracks.empty()) throw VideoError::noVideo();

    VideoSource source;
    source.video = videoTracks.front();
    if (!source.video.canDecode) throw VideoError::unreadable(UnsupportedFormat);
    const VideoTrackFormat& format = source.video.video;
    VideoInfo& info = source.info;
    info.duration = asset->duration();
    info.naturalSize = {double(format.width), double(format.height)};
    info.isQuarterTurned = isQuarterTurned(format);
    info.frameRate = format.frameRate;
    info.videoBitrate = double(format.bitRate);
    for (const auto& track : asset->tracks(TrackKind::Audio))
        info.audioChannels = std::max(info.audioChannels, track.audio.channels);
    if (!(info.duration > 0) || !std::isfinite(info.duration) || format.width <= 0 || format.height <= 0)
        throw VideoError::unreadable("it has no playable frames");
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    info.fileSize = error ? 0 : int64_t(size);
    info.isHDR = format.color.isHighDynamicRange();
    if (!asset->isDurationGuessed()) source.claimedDuration = info.duration;
    source.asset = std::move(asset);
    return source;
}

VideoInfo VideoOps::inspect(const std::filesystem::path& file) { return openVideoSource(file).info; }

bool VideoOps::hevcAvailable() {
    static const bool isAvailable = canOpenEncoder(VideoCompression::Hevc);
    return isAvailable;
}

bool VideoOps::isReadableMP4(const std::filesystem::path& file) {
    try {
        const MediaAsset asset = MediaAsset::open(file);
        const auto& tracks = asset.tracks();
        return asset.isContainer("mp4") &&
               std::any_of(tracks.begin(), tracks.end(), [](const TrackInfo& track) { return track.canDecode; });
    } catch (const MediaFailure&) {
        return false;
    }
}

std::string VideoOps::outputExtension(const std::filesystem::path& source) {
    std::string extension = source.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return extension == ".mov" ? "mov" : "mp4";
}

}  // namespace quarrix
