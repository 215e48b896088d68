// The one exception of the media layer. Every FFmpeg failure leaves the layer as a MediaFailure
// with a kind the engines can act on; the engines turn it into the program's MediaError or
// VideoError where they know which file and step failed. The library's own description is kept
// as detail for the debug log only; what may be shown is reason(), present only for failures of
// the operating system that a person can act on (a full disk, a folder they may not write to).
#pragma once

#include <optional>
#include <stdexcept>
#include <string>

namespace quarrix {

class MediaFailure : public std::runtime_error {
public:
    enum class Kind {
        Unsupported,  // not a media file we know, or no codec for it
        Damaged,      // a format we know, whose data is broken
        CutShort,     // a format we know, whose own bytes show it ends before they say it does
        Unreadable,    // the system refused to read the file (missing, not allowed)
        WriteFailed,   // encoding or writing the output failed
        WriteRefused,  // the system refused to write the output (a full disk, a quota, a read-only folder)
    };

    MediaFailure(Kind kind, std::string detail, std::optional<std::string> reason = std::nullopt);

    Kind kind() const { return m_kind; }
    // The library's description of what went wrong ("Invalid data found when processing input"):
    // for the debug log, never for people.
    const std::string& detail() const { return m_detail; }
    // The system's description of an operating-system failure ("No space left on device"); none
    // when the library failed on its own.
    const std::optional<std::string>& reason() const { return m_reason; }

private:
    Kind m_kind;
    std::string m_detail;
    std::optional<std::string> m_reason;
};

}  // namespace quarrix
