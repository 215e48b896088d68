#include "convert/media/audio_shape.h"

#include <algorithm>

namespace quarrix {

int AudioOps::bitDepth(const AudioTrackFormat& format) {
    // Deeper than 16 bits (20, 24, 32) or float: the lossless outputs keep 24 bits rather than
    // silently dropping detail to 16.
    return format.isFloat || format.bitsPerSample > 16 ? 24 : 16;
}

AudioOps::OutputShape AudioOps::outputShape(AudioFormat format, int sourceRate, int sourceChannels) {
    OutputShape shape{sourceRate, std::min(sourceChannels, 2)};
    const int rate = sourceRate;
    switch (format) {
    case AudioFormat::Mp3:
        // LAME encodes only MPEG-1 rates without resampling itself; we hand it one of those.
        if (rate != 32000 && rate != 44100 && rate != 48000) shape.sampleRate = rate > 48000 ? 48000 : 44100;
        break;
    case AudioFormat::M4a:
        shape.sampleRate = rate >= 48000 ? 48000 : 44100;
        break;
    case AudioFormat::Wav:
    case AudioFormat::Aiff:
    case AudioFormat::Flac:
        break;
    }
    return shape;
}

}  // namespace quarrix
