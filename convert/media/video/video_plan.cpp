// Turning a video's facts and the user's options into an encoding plan.
#include "convert/media/video/video_ops.h"

#include <algorithm>
#include <cmath>

namespace quarrix {

namespace {

// Rounded (halves away from zero), then down to even, and never below 2: encoders of 4:2:0
// video take only even sizes.
int evenSide(double side) {
    const auto rounded = static_cast<int64_t>(std::round(side));
    return static_cast<int>(std::max<int64_t>(rounded & ~int64_t(1), 2));
}

int64_t soundBitrate(double quality, int channels) {
    const int64_t stereo = quality < 0.4 ? 96000 : quality < 0.7 ? 128000 : 160000;
    return channels >= 2 ? stereo : stereo / 2;
}

}  // namespace

VideoOps::Plan VideoOps::plan(const VideoInfo& info, const ToolOptions& options) {
    Plan plan;
    plan.codec = options.videoCodec == VideoCodec::Hevc && hevcAvailable() ? VideoCodec::Hevc : VideoCodec::H264;

    const double shorter = std::min(info.naturalSize.width, info.naturalSize.height);
    double scale = 1;
    if (const auto limit = shortSide(options.videoResolution); limit && shorter > *limit) scale = *limit / shorter;
    plan.width = evenSide(info.naturalSize.width * scale);
    plan.height = evenSide(info.naturalSize.height * scale);

    double quality = options.videoQuality;
    if (!(quality >= 0.05)) quality = 0.05;
    quality = std::min(quality, 1.0);
    double bitsPerPixel = quality * 0.13 + 0.035;
    if (plan.codec == VideoCodec::Hevc) bitsPerPixel *= 0.6;

    plan.frameRate = info.frameRate > 1 ? std::min(info.frameRate, 120.0) : 30;
    // Frames above 30 a second count half: motion between them is small.
    const double effectiveRate = std::min(plan.frameRate, 30.0) + 0.5 * std::max(plan.frameRate - 30, 0.0);
    double bitrate = bitsPerPixel * double(plan.width) * double(plan.height) * effectiveRate;
    if (info.videoBitrate > 0 && 0.9 * info.videoBitrate < bitrate) bitrate = 0.9 * info.videoBitrate;
    if (!(bitrate > 200000)) bitrate = 200000;
    plan.videoBitrate = static_cast<int64_t>(bitrate);

    plan.audioChannels = std::min(info.audioChannels, 2);
    if (options.videoKeepAudio && plan.audioChannels >= 1)
        plan.audioBitrate = soundBitrate(quality, plan.audioChannels);

    plan.keepsHDR = info.isHDR && plan.codec == VideoCodec::Hevc;
    return plan;
}

int64_t VideoOps::estimatedSize(const VideoInfo& info, const ToolOptions& options) {
    const Plan planned = plan(info, options);
    // The planned rate is a ceiling the encoder stays under when the picture needs less: a source
    // that holds its picture in fewer bits than the lowest plan (a still slide, a screen
    // recording) comes out about that small again.
    double videoBitsPerSecond = double(planned.videoBitrate);
    if (info.videoBitrate > 0) videoBitsPerSecond = std::min(videoBitsPerSecond, info.videoBitrate);
    const double bitsPerSecond = videoBitsPerSecond + double(planned.audioBitrate.value_or(0));
    return static_cast<int64_t>(info.duration * bitsPerSecond * 0.125 * 1.015);
}

}  // namespace quarrix
