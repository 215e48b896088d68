// Whether what a source's readers handed out can stand for the source: shared by the media
// pipeline and the plain sound-file path, and free of FFmpeg so the latter can link it alone.
#pragma once

#include "catalog/media_error.h"
#include "platform/media/media_reader.h"

#include <initializer_list>
#include <optional>

namespace quarrix {

namespace MediaPipeline {

// The reason a read that ended early shows when its reader gives none.
inline constexpr const char* StoppedPartway = "it stopped partway";

// Why the media the readers handed out can't stand for their source, as the error a person
// sees; none when it can. A reader that failed gives unreadable ("file (" + reason + ")", or
// "it stopped partway" without one). So do readers that together reached less than half of
// `claimedDuration`, the source's own statement of its length in seconds: a file cut short or
// damaged past some point, which would otherwise pass as a much shorter success. A claim of 0
// (none, or only a guess) passes any length, but readers that handed out nothing never pass.
// Null readers are passed over.
std::optional<MediaError> readingFailure(std::initializer_list<const MediaReader*> readers, double claimedDuration);

// One reader with the length its own track states (0 when the track states none).
struct TrackRead {
    const MediaReader* reader = nullptr;
    double claimedDuration = 0;
};

// The same, judging each track that states its length on its own: a sound read to its end
// can't make up for pictures that broke off at 40 % (a source cut short while it was read). The
// tracks that state nothing are judged together against `fileClaim`, as above.
std::optional<MediaError> readingFailure(std::initializer_list<TrackRead> tracks, double fileClaim);

}  // namespace MediaPipeline

}  // namespace quarrix
