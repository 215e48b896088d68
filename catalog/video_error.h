// The video engine's own errors; what() is the message shown for the failed file.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>

namespace quarrix {

class VideoError : public std::runtime_error {
public:
    enum class Kind { Unreadable, EncoderFailed, Protected, NoVideo };

    static VideoError unreadable(std::optional<std::string> reason = std::nullopt);
    static VideoError encoderFailed(std::optional<std::string> reason = std::nullopt);
    static VideoError copyProtected();
    static VideoError noVideo();

    Kind kind() const { return m_kind; }

private:
    VideoError(Kind kind, const std::string& message) : std::runtime_error(message), m_kind(kind) {}
    Kind m_kind;
};

}  // namespace quarrix
