// Feeding a sound reader's blocks to a writer on the job's own thread, as the MP3 and FLAC
// outputs are written: the full media engine's readers and the plain sound-file reader alike.
// The reader has next() (std::optional<AudioBlock>) and is a MediaReader.
#pragma once

#include "convert/job/job_control.h"
#include "convert/media/audio_shape.h"
#include "convert/media/mp3_writer.h"
#include "convert/media/reading_failure.h"
#include "platform/media/media_types.h"

#include <algorithm>
#include <filesystem>

namespace quarrix {

// Feeds every block of the reader to `write` on this thread, polling the job between blocks.
// Returns false when the job was stopped.
template <typename Reader, typename Write>
bool pumpHere(Reader& reader, double duration, const JobControl* control, const ProgressCallback& progress,
              Write&& write) {
    double lastReported = 0;
    while (auto block = reader.next()) {
        waitWhilePaused(control);
        if (isStopped(control)) return false;
        if (block->frames < 1 || !block->samples) continue;
        write(*block);
        if (progress) {
            const double fraction = std::min(block->presentationTime / std::max(duration, 0.001), 1.0);
            if (fraction - lastReported >= 0.005) {
                lastReported = fraction;
                progress(fraction);
            }
        }
    }
    return true;
}

// What the source claims of itself, against which a read is judged.
struct SoundLength {
    double duration = 0;         // seconds, for progress
    double claimedDuration = 0;  // seconds; see MediaPipeline::readingFailure
    MediaPipeline::LengthCheck check = MediaPipeline::LengthCheck::Whole;
};

// Throws when the reader failed or fell short of the sound the source claims.
inline void throwIfReadingFailed(const MediaReader& reader, const SoundLength& length) {
    if (auto failure = MediaPipeline::readingFailure({&reader}, length.claimedDuration, length.check)) throw *failure;
}

// Encodes the reader's sound, already at the output's shape, into the MP3 file `staged` with the
// song's tags. Returns false when the job was stopped.
template <typename Reader>
bool writeMP3(const std::filesystem::path& staged, const AudioTags& tags, AudioOps::OutputShape shape, int bitrate,
              Reader& reader, const SoundLength& length, const JobControl* control, const ProgressCallback& progress) {
    MP3Writer writer(staged, shape.sampleRate, shape.channels, bitrate, tags);
    const bool isComplete = pumpHere(reader, length.duration, control, progress,
                                     [&](const AudioBlock& block) { writer.write(block.samples, block.frames); });
    if (!isComplete) return false;
    throwIfReadingFailed(reader, length);
    writer.finish();
    return true;
}

}  // namespace quarrix
