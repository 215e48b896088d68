// The sample format of a sound output: the rate, channel count and bit depth each output format
// is written with for a given source. Shared by the full sound engine and the plain sound-file
// path, and free of FFmpeg so the latter can link it alone.
#pragma once

#include "catalog/option_enums.h"
#include "platform/media/media_types.h"

namespace quarrix {

namespace AudioOps {

// 24 when a track stores more than 16 bits per sample, or float samples; otherwise 16.
int bitDepth(const AudioTrackFormat& format);

// The rate and channel count a format is written with: MP3 keeps 32, 44.1 and 48 kHz and
// otherwise takes 48 kHz above that, 44.1 kHz below; M4A takes 48 kHz from 48 kHz up, else
// 44.1 kHz; the lossless formats keep the source's rate. Never more than two channels.
struct OutputShape {
    int sampleRate = 0;
    int channels = 0;
};
OutputShape outputShape(AudioFormat format, int sourceRate, int sourceChannels);

}  // namespace AudioOps

}  // namespace quarrix
