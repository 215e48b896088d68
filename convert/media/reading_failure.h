// Whether what a source's readers handed out can stand for the source: shared by the media
// pipeline and the plain sound-file path, and free of FFmpeg so the latter can link it alone.
#pragma once

#include "catalog/media_error.h"
#include "convert/media/media_reasons.h"
#include "platform/media/media_reader.h"

#include <initializer_list>
#include <optional>

namespace quarrix {

namespace MediaPipeline {

// The reason a read that ended early shows when its reader gives none.
inline constexpr const char* StoppedPartway = MediaReason::StoppedPartway;

// How much of the length a source states the media read from it must reach.
enum class LengthCheck {
    // Half of it: pictures, whose tracks state their lengths loosely (edit lists, a last
    // picture's length left unsaid), and lengths that belong to the file rather than the track.
    Half,
    // All of it but the rounding of the last coded frame (a sound frame, a packet): sound, whose
    // containers state its length to the sample (AIFF's frame count, WAV's data size, FLAC's
    // sample count, an MP3's frame count). Sound the decoder refused as damaged leaves no
    // rounding to allow, and fails as damaged even when it runs its whole length.
    Whole,
};

// One reader with the length its own track states (0 when the track states none).
struct TrackRead {
    const MediaReader* reader = nullptr;
    double claimedDuration = 0;
    LengthCheck check = LengthCheck::Half;
};

// Why the media the readers handed out can't stand for their source, as the error a person
// sees; none when it can. A reader that failed gives unreadable ("file (" + reason + ")", or
// "it stopped partway" without one). So does a track that falls short of the length it states
// by more than its check allows: a file cut short or damaged past some point, which would
// otherwise pass as a shorter success. A sound read to its end can't make up for pictures that
// broke off at 40 % (a source cut short while it was read): each track that states its length
// is judged on its own. The tracks that state nothing are judged together against `fileClaim`,
// the file's own length, by half. A claim of 0 (none, or only a guess) passes any length, but
// readers that handed out nothing never pass. Null readers are passed over.
std::optional<MediaError> readingFailure(std::initializer_list<TrackRead> tracks, double fileClaim);

// The same for readers that together stand for one track stating `claimedDuration`: what
// reached farthest counts for all of them.
std::optional<MediaError> readingFailure(std::initializer_list<const MediaReader*> readers, double claimedDuration,
                                         LengthCheck check);

}  // namespace MediaPipeline

}  // namespace quarrix
