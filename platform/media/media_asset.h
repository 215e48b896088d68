// An opened media file: its duration, its tracks with their formats, and its tags and cover art.
// Opening probes the container once; readers open their own demuxer on the same file, so an
// asset can feed an audio and a video reader at the same time.
#pragma once

#include "platform/media/media_types.h"

#include <filesystem>
#include <vector>

namespace quarrix {

class MediaAsset {
public:
    // Throws MediaFailure: Unsupported when the file is not a media format FFmpeg knows,
    // Unreadable when it cannot be read at all.
    static MediaAsset open(const std::filesystem::path& path);

    const std::filesystem::path& path() const { return m_path; }
    // Seconds; 0 when neither the container nor any track states a length.
    double duration() const { return m_duration; }
    // Every track in file order, cover pictures excluded (they are metadata, not video).
    const std::vector<TrackInfo>& tracks() const { return m_tracks; }
    std::vector<TrackInfo> tracks(TrackKind kind) const;
    const MediaMetadata& metadata() const { return m_metadata; }

private:
    std::filesystem::path m_path;
    double m_duration = 0;
    std::vector<TrackInfo> m_tracks;
    MediaMetadata m_metadata;
};

}  // namespace quarrix
