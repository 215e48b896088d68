// Opening and measuring a sound source, and the reader over its tracks.
#include "convert/media/audio_ops.h"

#include "catalog/media_error.h"
#include "platform/media/media_failure.h"

#include <algorithm>
#include <cmath>

namespace quarrix {

namespace {

// What the platform says about a source it can't open, as the sentence's end.
std::string unreadableReason(const MediaFailure& failure) {
    if (failure.kind() == MediaFailure::Kind::Unsupported) return "file (this format isn’t supported)";
    return "file (" + failure.detail() + ")";
}

}  // namespace

int AudioOps::bitDepth(const AudioTrackFormat& format) {
    // Deeper than 16 bits (20, 24, 32) or float: the lossless outputs keep 24 bits rather than
    // silently dropping detail to 16.
    return format.isFloat || format.bitsPerSample > 16 ? 24 : 16;
}

AudioOps::Source AudioOps::source(const std::filesystem::path& file) {
    std::shared_ptr<MediaAsset> asset;
    try {
        asset = std::make_shared<MediaAsset>(MediaAsset::open(file));
    } catch (const MediaFailure& failure) {
        throw MediaError::unreadable(unreadableReason(failure));
    }
    Source source;
    const auto audioTracks = asset->tracks(TrackKind::Audio);
    if (audioTracks.empty()) throw MediaError::noSound();
    std::copy_if(audioTracks.begin(), audioTracks.end(), std::back_inserter(source.tracks),
                 [](const TrackInfo& track) { return track.canDecode; });
    if (source.tracks.empty()) throw MediaError::unreadable("file (this format isn’t supported)");

    for (const auto& track : source.tracks) {
        source.sampleRate = std::max(source.sampleRate, track.audio.sampleRate);
        source.channels = std::max(source.channels, track.audio.channels);
        source.bitDepth = std::max(source.bitDepth, bitDepth(track.audio));
    }
    source.duration = asset->duration();
    if (!(source.duration > 0) || !std::isfinite(source.duration) || source.sampleRate <= 0 || source.channels <= 0)
        throw MediaError::noSound();
    source.tags = tags(asset->metadata());
    source.asset = std::move(asset);
    return source;
}

AudioOps::OutputShape AudioOps::outputShape(AudioFormat format, const Source& source) {
    OutputShape shape{source.sampleRate, std::min(source.channels, 2)};
    const int rate = source.sampleRate;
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

std::unique_ptr<AudioReader> AudioOps::reader(const Source& source, int sampleRate, int channels, int codecThreads) {
    std::vector<int> indices;
    for (const auto& track : source.tracks) indices.push_back(track.index);
    try {
        return std::make_unique<AudioReader>(*source.asset, indices,
                                             AudioReaderSettings{sampleRate, channels, std::max(codecThreads, 1)});
    } catch (const MediaFailure& failure) {
        throw MediaError::unreadable(unreadableReason(failure));
    }
}

}  // namespace quarrix
