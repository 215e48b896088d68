// The tracer's one error: a picture with nothing in it to outline. what() is the message shown
// for the failed file.
#pragma once

#include <stdexcept>

namespace quarrix {

class VectorError : public std::runtime_error {
public:
    enum class Kind { Empty };

    static VectorError empty();

    Kind kind() const { return m_kind; }

private:
    VectorError(Kind kind, const char* message) : std::runtime_error(message), m_kind(kind) {}
    Kind m_kind;
};

}  // namespace quarrix
