// Errors of the media engines, the SVG export and output staging. what() is the message the job
// shows for the failed file. It stands apart from the media machinery so staging can throw it.
#pragma once

#include <stdexcept>
#include <string>

namespace quarrix {

class MediaError : public std::runtime_error {
public:
    enum class Kind { Unreadable, WriteFailed, NotAnimated, NoSound };

    // `what` completes "Couldn't read this …", for example "file (it's damaged)".
    static MediaError unreadable(const std::string& what);
    static MediaError writeFailed(const std::string& reason);
    static MediaError notAnimated();
    static MediaError noSound();

    Kind kind() const { return m_kind; }

private:
    MediaError(Kind kind, const std::string& message) : std::runtime_error(message), m_kind(kind) {}
    Kind m_kind;
};

}  // namespace quarrix
