// The one exception of the media layer. Every FFmpeg failure leaves the layer as a MediaFailure
// with a kind the engines can act on and the library's own description as detail; the engines
// turn it into the program's MediaError or VideoError where they know which file and step failed.
#pragma once

#include <stdexcept>
#include <string>

namespace quarrix {

class MediaFailure : public std::runtime_error {
public:
    enum class Kind {
        Unsupported,  // not a media file we can open, or no decoder or encoder for it
        Unreadable,   // the file is there but reading or decoding it failed
        WriteFailed,  // encoding or writing the output failed
    };

    MediaFailure(Kind kind, std::string detail);

    Kind kind() const { return m_kind; }
    // The library's description of what went wrong ("No such file or directory").
    const std::string& detail() const { return m_detail; }

private:
    Kind m_kind;
    std::string m_detail;
};

}  // namespace quarrix
