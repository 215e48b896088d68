// The sound engine: opens and measures a sound source, decodes it into one stream of float
// samples, and converts it to MP3, M4A, WAV, AIFF or FLAC. Operations are stateless and run
// synchronously on the job's worker thread; they poll the job's control between blocks.
#pragma once

#include "catalog/option_enums.h"
#include "convert/media/audio_shape.h"
#include "convert/media/audio_tags.h"
#include "convert/media/reading_failure.h"
#include "convert/job/job_control.h"
#include "platform/media/audio_reader.h"
#include "platform/media/media_asset.h"

#include <filesystem>
#include <memory>
#include <vector>

namespace quarrix {

namespace AudioOps {

// The facts of a sound file, made only by source().
struct Source {
    std::shared_ptr<const MediaAsset> asset;
    std::vector<TrackInfo> tracks;  // every decodable audio track, in file order; never empty
    double duration = 0;            // seconds, positive
    // Seconds of sound the file claims: its longest sound track's own length, else the file's;
    // 0 when the length is only a guess from the bit rate. Decoding less fails the file.
    double claimedSoundDuration = 0;
    // How much of that the sound decoded must reach: all of it but the last frame's rounding
    // when it is the sound's own length (or the length of a file that holds nothing else), half
    // when it is the length of a file with pictures, which may run on past the sound.
    MediaPipeline::LengthCheck claimCheck = MediaPipeline::LengthCheck::Whole;
    int sampleRate = 0;             // the largest over all tracks
    int channels = 0;               // the largest over all tracks
    int bitDepth = 16;              // 16, or 24 for a source deeper than 16 bits or in float
    AudioTags tags;
};

// Throws MediaError: unreadable when the file can't be opened as sound (not a media file, or no
// sound track we can decode), noSound when it is a video without a sound track or its sound has
// no usable duration.
Source source(const std::filesystem::path& file);

// Whether `file` is a sound file in `format`'s own container with sound we can decode: only then
// is it "Already" in that format. Never throws.
bool isReadableAs(const std::filesystem::path& file, AudioFormat format);

// The output's shape for a source (see audio_shape.h).
OutputShape outputShape(AudioFormat format, const Source& source);

// A reader that mixes the source's tracks into one interleaved float stream at the given rate
// and channel count. Throws MediaError (unreadable).
std::unique_ptr<AudioReader> reader(const Source& source, int sampleRate, int channels, int codecThreads);

// Converts `file` into `destination` (which must not exist; written through staging). The bit
// rate (kbps) is used by MP3 and M4A. `codecThreads` is the share of the machine's cores one
// file may use. Returns false when the job was stopped, leaving nothing behind. Throws
// MediaError, and file-system errors while writing.
bool convert(const std::filesystem::path& file, const std::filesystem::path& destination, AudioFormat format,
             int bitrate, const JobControl* control, const ProgressCallback& progress, int codecThreads = 1);

}  // namespace AudioOps

}  // namespace quarrix
