// The one exception of the sound-file layer. libsndfile's and libFLAC's own descriptions go to
// the debug log; what may be shown is reason(), present only for failures of the operating
// system that a person can act on (a full disk, a folder they may not write to).
#pragma once

#include <optional>
#include <stdexcept>
#include <string>

namespace quarrix {

class SoundFailure : public std::runtime_error {
public:
    explicit SoundFailure(const std::string& detail, std::optional<std::string> reason = std::nullopt)
        : std::runtime_error(detail), m_reason(std::move(reason)) {}

    const std::optional<std::string>& reason() const { return m_reason; }

private:
    std::optional<std::string> m_reason;
};

}  // namespace quarrix
