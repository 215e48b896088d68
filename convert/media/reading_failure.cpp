#include "convert/media/reading_failure.h"

#include "platform/diagnostics/debug_log.h"

#include <algorithm>
#include <string>

namespace quarrix {

std::optional<MediaError> MediaPipeline::readingFailure(std::initializer_list<const MediaReader*> readers,
                                                        double claimedDuration) {
    bool hasReader = false;
    bool hasDelivered = false;
    double reached = 0;
    for (const MediaReader* reader : readers) {
        if (!reader) continue;
        hasReader = true;
        if (reader->isFailed())
            return MediaError::unreadable("file (" + reader->failureReason().value_or(StoppedPartway) + ")");
        hasDelivered = hasDelivered || reader->hasDelivered();
        reached = std::max(reached, reader->deliveredDuration());
    }
    if (!hasReader) return std::nullopt;
    if (hasDelivered && reached >= claimedDuration / 2) return std::nullopt;
    diagnostics::debugLog("media", "the media read reaches " + std::to_string(reached) + " s of the " +
                                       std::to_string(claimedDuration) + " s the file claims");
    return MediaError::unreadable("file (" + std::string(StoppedPartway) + ")");
}

}  // namespace quarrix
