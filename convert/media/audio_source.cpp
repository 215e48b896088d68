// Opening and measuring a sound source, and the reader over its tracks.
#include "convert/media/audio_ops.h"

#include "catalog/media_error.h"
#include "convert/media/media_reasons.h"
#include "platform/media/media_failure.h"

#include <algorithm>
#include <cmath>

namespace quarrix {

namespace {

const std::string UnsupportedFormat = "file (" + std::string(MediaReason::UnsupportedFormat) + ")";

// What the platform says about a source it can't open, as the sentence's end.
std::string unreadableReason(const MediaFailure& failure) { return "file (" + MediaReason::opening(failure) + ")"; }

// The sound track names of each output format's container, as the media layer knows them.
const char* containerName(AudioFormat format) {
    switch (format) {
    case AudioFormat::Mp3: return "mp3";
    case AudioFormat::M4a: return "m4a";
    case AudioFormat::Wav: return "wav";
    case AudioFormat::Aiff: return "aiff";
    case AudioFormat::Flac: return "flac";
    }
    return "";
}

}  // namespace

AudioOps::Source AudioOps::source(const std::filesystem::path& file) {
    std::shared_ptr<MediaAsset> asset;
    try {
        asset = std::make_shared<MediaAsset>(MediaAsset::open(file));
    } catch (const MediaFailure& failure) {
        throw MediaError::unreadable(unreadableReason(failure));
    }
    Source source;
    // The media layer opens only files with a sound or picture track, so a file without sound
    // here is a video.
    const auto audioTracks = asset->tracks(TrackKind::Audio);
    if (audioTracks.empty()) throw MediaError::noSound();
    std::copy_if(audioTracks.begin(), audioTracks.end(), std::back_inserter(source.tracks),
                 [](const TrackInfo& track) { return track.canDecode; });
    if (source.tracks.empty()) throw MediaError::unreadable(UnsupportedFormat);

    for (const auto& track : source.tracks) {
        source.sampleRate = std::max(source.sampleRate, track.audio.sampleRate);
        source.channels = std::max(source.channels, track.audio.channels);
        source.bitDepth = std::max(source.bitDepth, bitDepth(track.audio));
    }
    source.duration = asset->duration();
    if (!(source.duration > 0) || !std::isfinite(source.duration) || source.sampleRate <= 0 || source.channels <= 0)
        throw MediaError::noSound();
    double longestTrack = 0;
    for (const auto& track : source.tracks) longestTrack = std::max(longestTrack, track.duration);
    // A track that states its own length is judged by it even when the file's duration is a
    // guess (a WAV cut short, whose header still tells how long it was).
    if (longestTrack > 0) {
        source.claimedSoundDuration = longestTrack;
    } else if (!asset->isDurationGuessed()) {
        source.claimedSoundDuration = source.duration;
        if (!asset->tracks(TrackKind::Video).empty()) source.claimCheck = MediaPipeline::LengthCheck::Half;
    }
    source.tags = tags(asset->metadata());
    source.asset = std::move(asset);
    return source;
}

bool AudioOps::isReadableAs(const std::filesystem::path& file, AudioFormat format) {
    try {
        const MediaAsset asset = MediaAsset::open(file);
        const auto tracks = asset.tracks(TrackKind::Audio);
        return asset.isContainer(containerName(format)) &&
               std::any_of(tracks.begin(), tracks.end(), [](const TrackInfo& track) { return track.canDecode; });
    } catch (const MediaFailure&) {
        return false;
    }
}

AudioOps::OutputShape AudioOps::outputShape(AudioFormat format, const Source& source) {
    return outputShape(format, source.sampleRate, source.channels);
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
