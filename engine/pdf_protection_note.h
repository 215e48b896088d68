// The note a PDF tool's result line carries when what it made is less protected than its source.
// A PDF that opens without a password but that only its owner may print or change comes out of
// split, merge and page pictures as files anyone may use: the user must not take them for
// protected copies. (Compress, rotate and the text layer keep the source's encryption.)
#pragma once

#include <string>

namespace quarrix {

inline constexpr const char* sourceProtectionDropped = "without the source’s password protection";

// For a merge: "without the password protection of “a.pdf”, “b.pdf”".
inline std::string protectionDroppedFrom(const std::string& quotedNames) {
    return "without the password protection of " + quotedNames;
}

}  // namespace quarrix
