#include "platform/media/private/av_failure.h"

extern "C" {
#include <libavutil/error.h>
}

#include <cerrno>

namespace quarrix::av {

std::string errorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    if (av_strerror(code, text, sizeof text) < 0) return "error " + std::to_string(code);
    return text;
}

MediaFailure::Kind inputKind(int code) {
    switch (code) {
    case AVERROR_INVALIDDATA:
    case AVERROR_DECODER_NOT_FOUND:
    case AVERROR_DEMUXER_NOT_FOUND:
    case AVERROR_PATCHWELCOME:
    case AVERROR(ENOSYS):
        return MediaFailure::Kind::Unsupported;
    default:
        return MediaFailure::Kind::Unreadable;
    }
}

void fail(MediaFailure::Kind kind, int code) { throw MediaFailure(kind, errorText(code)); }

}  // namespace quarrix::av
