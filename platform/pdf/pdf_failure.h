// The one exception of the PDF layer. MuPDF's failures become a PdfFailure with a small kind and
// MuPDF's own detail; the engines above decide what it means for the user (which file could not
// be read, which could not be saved).
#pragma once

#include <stdexcept>
#include <string>

namespace quarrix::pdf {

class PdfFailure : public std::runtime_error {
public:
    enum class Kind {
        Damaged,      // the data is not a PDF, or is broken beyond repair
        Unsupported,  // a valid file that this layer does not handle (an image format, a feature)
        TooLarge,     // a limit or an allocation was refused
        Stopped,      // the caller asked to stop while MuPDF was working
        Failed,       // anything else, including failed writes
    };

    PdfFailure(Kind kind, const std::string& detail) : std::runtime_error(detail), m_kind(kind) {}
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

}  // namespace quarrix::pdf
