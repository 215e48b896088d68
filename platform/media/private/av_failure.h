// The single place where FFmpeg's AVERROR codes become MediaFailure. Every call into the
// libraries that can fail goes through check(), so the mapping of codes to kinds lives here only,
// and every library text is written to the debug log here rather than shown.
#pragma once

#include "platform/media/media_failure.h"

#include <optional>
#include <string>

namespace quarrix::av {

// FFmpeg's text for an AVERROR code ("Invalid data found when processing input").
std::string errorText(int code);

// The system's words for the operating-system failures a person can act on (no space, no
// permission, a read-only disk, a missing file); none for every other code, FFmpeg's own among
// them, for EIO, which demuxers also return for damaged data, and for EPERM, whose code is the -1
// that many of FFmpeg's parsers return for any data they can't make sense of.
std::optional<std::string> systemReason(int code);

// Writes FFmpeg's text for `code` to the debug log, with what was being done.
void logFailure(const std::string& step, int code);

// The reason a reader or writer that failed with `code` may show (see systemReason), after
// logging the library's text.
std::optional<std::string> failureReason(const std::string& step, int code);

// Kind for a failure while opening or probing an input: Unreadable when the system refused the
// file, Unsupported for everything else. openInput() tells damaged files of a known format apart.
MediaFailure::Kind inputKind(int code);

// Kind for a failure while writing the output: WriteRefused when the system refused the file
// (no space, a quota, a file too large, a read-only or forbidden folder), else WriteFailed.
MediaFailure::Kind writingKind(int code);

// Throws MediaFailure of `kind` for `code`, after logging FFmpeg's text with what was being done.
[[noreturn]] void fail(MediaFailure::Kind kind, int code, const std::string& step = "media");

// Returns `code` when it is not an error; otherwise throws MediaFailure of `kind`.
inline int check(int code, MediaFailure::Kind kind) {
    if (code < 0) fail(kind, code);
    return code;
}

}  // namespace quarrix::av
