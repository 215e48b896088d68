// A sound file as an MP4 for sharing: the sound in AAC and, for its whole length, one still
// picture in H.264 (once a second, so the picture costs almost nothing next to the sound), or the
// sound alone. The song's tags and cover art go into the MP4. Pictures come through the image
// engine, upright, in every picture format it reads.
#pragma once

#include "convert/job/job_control.h"
#include "platform/image/bitmap.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

namespace quarrix::AudioOps {

struct FrameSize {
    int width = 0;
    int height = 0;
    bool operator==(const FrameSize&) const = default;
};

// The video size for a picture: small pictures are enlarged until their short side is 720
// pixels, large ones reduced until their long side is 1920, and neither passes those limits;
// each side is then rounded, made even and kept at 16 or more.
FrameSize stillFrameSize(int width, int height);

// The first picture of the file's embedded cover art; none without one or when it won't load.
std::optional<image::Bitmap> coverArt(const std::filesystem::path& file);
// A picture file, upright and at most 4096 pixels on its long side, its pixels already decoded
// (damage shows here, not halfway through a video); none when it won't load.
std::optional<image::Bitmap> image(const std::filesystem::path& file);
// Encoded picture bytes, decoded as image() does; none when they won't load.
std::optional<image::Bitmap> image(std::span<const uint8_t> bytes);
// 1280 × 720 of opaque black, made once and shared.
const image::Bitmap& blackPicture();

// Writes the MP4 to `destination` (through staging) with the sound at `bitrate` kbps and
// `picture` as its video, or no video without one. Returns false when the job was stopped,
// leaving nothing behind. Throws MediaError.
bool audioToVideo(const std::filesystem::path& file, const std::filesystem::path& destination,
                  const std::optional<image::Bitmap>& picture, int bitrate, const JobControl* control,
                  const ProgressCallback& progress, int codecThreads = 1);

}  // namespace quarrix::AudioOps
