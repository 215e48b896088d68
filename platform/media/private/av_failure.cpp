#include "platform/media/private/av_failure.h"

#include "platform/diagnostics/debug_log.h"

extern "C" {
#include <libavutil/error.h>
}

#include <cerrno>
#include <cstring>

namespace quarrix::av {

std::string errorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    if (av_strerror(code, text, sizeof text) < 0) return "error " + std::to_string(code);
    return text;
}

std::optional<std::string> systemReason(int code) {
    switch (code) {
    case AVERROR(ENOSPC):
    case AVERROR(EDQUOT):
    case AVERROR(EFBIG):
    case AVERROR(EACCES):
    case AVERROR(EROFS):
    case AVERROR(ENOENT):
    case AVERROR(ENOMEM):
        return std::string(std::strerror(AVUNERROR(code)));
    default:
        return std::nullopt;
    }
}

void logFailure(const std::string& step, int code) { diagnostics::debugLog("media", step + ": " + errorText(code)); }

std::optional<std::string> failureReason(const std::string& step, int code) {
    logFailure(step, code);
    return systemReason(code);
}

MediaFailure::Kind inputKind(int code) {
    switch (code) {
    case AVERROR(EACCES):
    case AVERROR(ENOENT):
    case AVERROR(ENOMEM):
        return MediaFailure::Kind::Unreadable;
    default:
        return MediaFailure::Kind::Unsupported;
    }
}

MediaFailure::Kind writingKind(int code) {
    switch (code) {
    case AVERROR(ENOSPC):
    case AVERROR(EDQUOT):
    case AVERROR(EFBIG):
    case AVERROR(EACCES):
    case AVERROR(EROFS):
    case AVERROR(ENOENT):
        return MediaFailure::Kind::WriteRefused;
    default:
        return MediaFailure::Kind::WriteFailed;
    }
}

void fail(MediaFailure::Kind kind, int code, const std::string& step) {
    logFailure(step, code);
    throw MediaFailure(kind, errorText(code), systemReason(code));
}

}  // namespace quarrix::av
