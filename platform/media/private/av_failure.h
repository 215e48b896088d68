// The single place where FFmpeg's AVERROR codes become MediaFailure. Every call into the
// libraries that can fail goes through check(), so the mapping of codes to kinds lives here only.
#pragma once

#include "platform/media/media_failure.h"

#include <string>

namespace quarrix::av {

// FFmpeg's text for an AVERROR code ("Invalid data found when processing input").
std::string errorText(int code);

// Kind for a failure while opening or probing an input: codes that mean "not a format or codec
// we know" become Unsupported, the rest Unreadable.
MediaFailure::Kind inputKind(int code);

[[noreturn]] void fail(MediaFailure::Kind kind, int code);

// Returns `code` when it is not an error; otherwise throws MediaFailure of `kind`.
inline int check(int code, MediaFailure::Kind kind) {
    if (code < 0) fail(kind, code);
    return code;
}

}  // namespace quarrix::av
