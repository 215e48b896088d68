/*
 * Turns a negative library code into a log line, a failure kind and, for a few system errors,
 * words fit to show. isRefusedFile() feeds both systemReason() and writingKind(), so a code added
 * there changes the text and the kind together. inputKind() keeps a shorter list of its own.
 */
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

namespace {

// The system's refusals of a file: no space, a quota, a file too large, no permission, a
// read-only disk, a missing file or folder.
bool isRefusedFile(int code) {
    switch (code) {
    case AVERROR(ENOSPC):
    case AVERROR(EDQUOT):
    case AVERROR(EFBIG):
    case AVERROR(EACCES):
    case AVERROR(EROFS):
    case AVERROR(ENOENT):
        return true;
    default:
        return false;
    }
}

}  // namespace

std::optional<std::string> systemReason(int code) {
    // Running out of memory gets words too, yet is no refused file: writingKind() still answers
    // WriteFailed for it.
    if (!isRefusedFile(code) && code != AVERROR(ENOMEM)) return std::nullopt;
    // strerror() wants the positive errno, so the sign is turned back first: on Linux
    // AVERROR(ENOSPC) is -28, looked up as 28.
    return std::string(std::strerror(AVUNERROR(code)));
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
    return isRefusedFile(code) ? MediaFailure::Kind::WriteRefused : MediaFailure::Kind::WriteFailed;
}

void fail(MediaFailure::Kind kind, int code, const std::string& step) {
    logFailure(step, code);
    throw MediaFailure(kind, errorText(code), systemReason(code));
}

}  // namespace quarrix::av
