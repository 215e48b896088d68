// The one error type of the SVG layer. Every librsvg, cairo or libpng failure leaves this layer as
// an SvgFailure of a small closed kind with the library's own words as detail; the SVG export
// engine decides what the user reads.
#pragma once

#include <stdexcept>
#include <string>

namespace quarrix::svg {

class SvgFailure : public std::runtime_error {
public:
    enum class Kind {
        Unreadable,    // not SVG, malformed, over librsvg's limits, or no usable size
        TooLarge,      // a rendering over the pixel cap, or memory for it refused
        EncodeFailed,  // the PNG or PDF writer failed for a reason of its own
        WriteFailed,   // the output file could not be written; the detail is the system's reason
        Stopped,       // the caller's stop ended the renderer partway
    };

    SvgFailure(Kind kind, const std::string& detail) : std::runtime_error(detail), m_kind(kind) {}

    Kind kind() const { return m_kind; }
    const char* detail() const { return what(); }

private:
    Kind m_kind;
};

}  // namespace quarrix::svg
