// The GIF engine: a video sampled into a looping animated GIF, and an animated GIF turned into an
// H.264 MP4 that keeps its frame timing. Both run synchronously on the job's worker thread, write
// through staging, poll the job's control, hold a bounded number of frames (memory stays within a
// fixed budget however long the clip) and return false when the job stopped them, leaving nothing
// behind. Failures are MediaError.
#pragma once

#include "convert/job/job_control.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace quarrix::MediaOps {

// What a video-to-GIF conversion samples, from the clip's length and the tool's options.
struct GifSampling {
    int rate = 1;        // frames a second, 1…50
    int64_t count = 1;   // ⌊duration × rate⌋, at least 1; frame i is taken at i ÷ rate seconds
    int width = 16;      // the widest frame allowed, 16…4096 pixels; frames are at most 4 × width high
};
GifSampling gifSampling(double duration, int64_t fps, int64_t width);

// Hundredths of a second that frame `index` is shown: the rounded start of the next frame less
// the rounded start of this one, at least 1, so the delays add up to the sampled length without
// drift (at 30 frames a second: 3, 4, 3, …).
int gifDelay(int64_t index, int rate);

struct PixelSize {
    int width = 0;
    int height = 0;
    bool operator==(const PixelSize&) const = default;
};

// A picture of `size`, shrunk to fit inside width × 4·width with its proportions (never
// enlarged), each side rounded and at least 1.
PixelSize gifFrameSize(PixelSize size, int width);

// The video size for a GIF's frames: each side made even by dropping its lowest bit, at least 2.
PixelSize videoSizeForGif(PixelSize size);

// How long a GIF frame with the stated delay (seconds) plays: delays under 0.011 s (none, 0 or
// one hundredth, which browsers also refuse to honour) become 0.1 s.
double gifFrameDuration(double statedDelay);

// The most memory the sampled frames of one GIF may take to be kept for writing rather than
// decoded again: over a minute of frames at the usual width (320 pixels, 10 a second).
inline constexpr size_t gifKeptFramesBudget = size_t(192) << 20;

// `codecThreads` is the share of the machine's cores one file may use; a GIF whose frames would
// take more than `keptFramesBudget` bytes decodes the clip twice instead of keeping them.
bool videoToGIF(const std::filesystem::path& source, const std::filesystem::path& destination, int64_t fps,
                int64_t width, const JobControl* control, const ProgressCallback& progress, int codecThreads = 1,
                size_t keptFramesBudget = gifKeptFramesBudget);

bool gifToVideo(const std::filesystem::path& source, const std::filesystem::path& destination,
                const JobControl* control, const ProgressCallback& progress, int codecThreads = 1);

}  // namespace quarrix::MediaOps
