// The video engine: reads the facts of a video, plans its encoding from the user's options, and
// writes compressed videos and MP4 copies. Planning is pure; the writing operations run
// synchronously on the job's worker thread, poll the job's control, report progress fractions,
// and write through staging, so a stopped or failed file leaves nothing at the destination.
#pragma once

#include "catalog/option_enums.h"
#include "catalog/tool_options.h"
#include "convert/media/video/video_info.h"
#include "convert/job/job_control.h"

#include <filesystem>
#include <optional>
#include <string>

namespace quarrix {

namespace VideoOps {

struct Plan {
    int width = 2;   // stored orientation; even, at least 2
    int height = 2;
    VideoCodec codec = VideoCodec::H264;
    double frameRate = 30;
    int64_t videoBitrate = 0;             // bits per second
    std::optional<int64_t> audioBitrate;  // bits per second; none when the sound is left out
    int audioChannels = 0;                // the source's, at most 2
    bool keepsHDR = false;
    bool operator==(const Plan&) const = default;
};

struct Outcome {
    bool finished = false;     // false: stopped by the user
    bool copiedVideo = false;  // the video track was copied without re-encoding
    bool copiedAudio = false;  // the sound was copied, or there was none to carry
    VideoCodec codec = VideoCodec::H264;
    bool leftSubtitlesOut = false;  // the source's subtitles (of pictures) have no place in the file
    bool operator==(const Outcome&) const = default;
};

// Throws VideoError: unreadable ("this format isn’t supported", "it has no playable frames", or
// the library's reason), copyProtected, noVideo.
VideoInfo inspect(const std::filesystem::path& file);

// Pure: reads videoQuality, videoResolution, videoCodec and videoKeepAudio, and hevcAvailable().
Plan plan(const VideoInfo& info, const ToolOptions& options);

// Bytes the planned output is expected to take.
int64_t estimatedSize(const VideoInfo& info, const ToolOptions& options);

// Whether an HEVC encoder really opens here; decided once per process.
bool hevcAvailable();

// Whether `file` is an MP4 with a track we can decode, so putting it into MP4 has nothing to do.
// Never throws.
bool isReadableMP4(const std::filesystem::path& file);

// "mov" for a .mov source (any case), else "mp4".
std::string outputExtension(const std::filesystem::path& source);

// Re-encodes `source` by the plan into `destination` (QuickTime for a .mov destination, else
// MP4). `codecThreads` is the share of the machine's cores one file may use. Returns false when
// stopped. Throws VideoError, MediaError, and file-system errors of staging.
bool compress(const std::filesystem::path& source, const std::filesystem::path& destination,
              const ToolOptions& options, const JobControl* control, const ProgressCallback& progress,
              int codecThreads = 1);

// Puts `source` into MP4, copying H.264 ('hvc1' HEVC) video and a single AAC sound track as
// they are, and re-encoding the rest at high quality and full size with options.mp4Codec. Text
// subtitles become MP4 text tracks; others are left out (see Outcome). A copied track whose
// packets don't decode fails the file as damaged (MediaError): its copy would carry the damage.
Outcome convertToMP4(const std::filesystem::path& source, const std::filesystem::path& destination,
                     const ToolOptions& options, const JobControl* control, const ProgressCallback& progress,
                     int codecThreads = 1);

}  // namespace VideoOps

}  // namespace quarrix
