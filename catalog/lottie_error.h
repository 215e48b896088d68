// The errors of the Lottie engine: a damaged .lottie archive, a ZIP that cannot be read or
// written, and a file that is not a Lottie animation. what() is the message the job shows for the
// failed file, unchanged.
#pragma once

#include <stdexcept>
#include <string>

namespace quarrix {

class LottieError : public std::runtime_error {
public:
    enum class Kind { BadDotLottie, Archive, NotLottie };

    // `reason` is a short phrase such as "no animations inside".
    static LottieError badDotLottie(const std::string& reason);
    static LottieError archive(const std::string& reason);
    static LottieError notLottie();

    Kind kind() const { return m_kind; }

private:
    LottieError(Kind kind, const std::string& message) : std::runtime_error(message), m_kind(kind) {}
    Kind m_kind;
};

}  // namespace quarrix
