// An opened media file: its duration, its tracks with their formats, and its tags and cover art.
// Opening probes the container once; each reader reads through a demuxer of its own, so an asset
// can feed an audio and a video reader at the same time. The first reader takes over the demuxer
// the probe opened (it has read nothing past the probe, so it reads as a fresh one would), which
// spares it probing the file again: on a high-rate video that takes about as long as decoding a
// handful of frames.
#pragma once

#include "platform/media/media_types.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quarrix {

struct ProbedInput;  // the probe's demuxer, waiting for the first reader

class MediaAsset {
public:
    // Throws MediaFailure: Unsupported when the file is not a media format FFmpeg knows or holds
    // no sound or picture track, Damaged when it is one whose data won't open, CutShort when its
    // own bytes show it was cut (an Ogg stream without its last page, a file ending inside its
    // opening tag), Unreadable when the system refuses to read it.
    static MediaAsset open(const std::filesystem::path& path);

    const std::filesystem::path& path() const { return m_path; }
    // Seconds; 0 when neither the container nor any track states a length.
    double duration() const { return m_duration; }
    // Whether FFmpeg had to guess the duration from the bit rate (an MP3 without a length in its
    // header, say): then it may be far off either way, and is no measure of a file cut short.
    bool isDurationGuessed() const { return m_isDurationGuessed; }
    // Every track in file order, cover pictures excluded (they are metadata, not video).
    const std::vector<TrackInfo>& tracks() const { return m_tracks; }
    std::vector<TrackInfo> tracks(TrackKind kind) const;
    const MediaMetadata& metadata() const { return m_metadata; }
    // Whether the file's container goes by `name` among FFmpeg's names for it ("mp3", "flac",
    // "wav", "aiff", "mp4", "m4a", "matroska").
    bool isContainer(std::string_view name) const;

    // For the readers (see av::openInput(const MediaAsset&)); shared by copies of the asset.
    const std::shared_ptr<ProbedInput>& probedInput() const { return m_probed; }

private:
    std::filesystem::path m_path;
    std::shared_ptr<ProbedInput> m_probed;
    double m_duration = 0;
    bool m_isDurationGuessed = false;
    std::vector<std::string> m_containerNames;
    std::vector<TrackInfo> m_tracks;
    MediaMetadata m_metadata;
};

}  // namespace quarrix
