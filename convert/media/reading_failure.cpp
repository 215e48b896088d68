#include "convert/media/reading_failure.h"

#include "platform/diagnostics/debug_log.h"

#include <algorithm>
#include <string>

namespace quarrix {

namespace {

using MediaPipeline::LengthCheck;
using MediaPipeline::TrackRead;

// Timestamps are rounded to their time base: a few milliseconds are no media lost.
constexpr double TimestampRounding = 0.005;

MediaError cutShort(double reached, double claimed) {
    diagnostics::debugLog("media", "the media read reaches " + std::to_string(reached) + " s of the " +
                                       std::to_string(claimed) + " s the file claims");
    return MediaError::unreadable("file (" + std::string(MediaPipeline::StoppedPartway) + ")");
}

MediaError damaged() {
    diagnostics::debugLog("media", "the decoder refused part of the sound as damaged");
    return MediaError::unreadable("file (" + std::string(MediaReason::Damaged) + ")");
}

double shortfallAllowed(const TrackRead& track) {
    if (track.check == LengthCheck::Half) return track.claimedDuration / 2;
    if (track.reader->hasPassedOverDamage()) return TimestampRounding;
    return track.reader->longestUnit() + TimestampRounding;
}

}  // namespace

std::optional<MediaError> MediaPipeline::readingFailure(std::initializer_list<TrackRead> tracks, double fileClaim) {
    bool hasReader = false;
    bool hasDelivered = false;
    bool hasUnclaimed = false;
    double reachedByUnclaimed = 0;
    for (const TrackRead& track : tracks) {
        const MediaReader* reader = track.reader;
        if (!reader) continue;
        hasReader = true;
        if (reader->isFailed())
            return MediaError::unreadable("file (" + reader->failureReason().value_or(StoppedPartway) + ")");
        hasDelivered = hasDelivered || reader->hasDelivered();
    }
    if (!hasReader) return std::nullopt;
    if (!hasDelivered) return cutShort(0, fileClaim);
    for (const TrackRead& track : tracks) {
        if (!track.reader) continue;
        // The length a file states counts the delay and padding it had dropped.
        const double reached = track.reader->deliveredDuration() +
                               (track.check == LengthCheck::Whole ? track.reader->trimmedDuration() : 0);
        if (track.claimedDuration > 0) {
            if (reached < track.claimedDuration - shortfallAllowed(track)) return cutShort(reached, track.claimedDuration);
        } else {
            hasUnclaimed = true;
            reachedByUnclaimed = std::max(reachedByUnclaimed, reached);
        }
        // Sound whose decoder refused a frame as damaged has a gap or a click where it was,
        // however long it runs: no whole copy of its source.
        if (track.check == LengthCheck::Whole && track.reader->hasPassedOverDamage()) return damaged();
    }
    if (hasUnclaimed && reachedByUnclaimed < fileClaim / 2) return cutShort(reachedByUnclaimed, fileClaim);
    return std::nullopt;
}

std::optional<MediaError> MediaPipeline::readingFailure(std::initializer_list<const MediaReader*> readers,
                                                        double claimedDuration, LengthCheck check) {
    // Judged together: what reached farthest stands for all of them.
    const MediaReader* farthest = nullptr;
    for (const MediaReader* reader : readers) {
        if (!reader) continue;
        if (reader->isFailed()) return readingFailure({TrackRead{reader, claimedDuration, check}}, claimedDuration);
        if (!farthest || (reader->hasDelivered() && (!farthest->hasDelivered() ||
                                                     reader->deliveredDuration() > farthest->deliveredDuration())))
            farthest = reader;
    }
    return readingFailure({TrackRead{farthest, claimedDuration, check}}, claimedDuration);
}

}  // namespace quarrix
