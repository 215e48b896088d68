// The one exception of the PDF layer. MuPDF's failures become a PdfFailure with a small kind and
// MuPDF's own detail; the engines above decide what it means for the user (which file could not
// be read, which could not be saved).
#pragma once

#include "platform/fs/system_reason.h"

#include <optional>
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

    // Without a `reason`, a failure of kind Failed takes the system's words from MuPDF's detail
    // ("cannot fwrite: No space left on device").
    PdfFailure(Kind kind, const std::string& detail, std::optional<std::string> reason = std::nullopt)
        : std::runtime_error(detail), m_kind(kind),
          m_reason(reason || kind != Kind::Failed ? std::move(reason) : fs::systemReasonIn(detail)) {}
    Kind kind() const { return m_kind; }
    // The system's description of a failed write ("No space left on device"), which may be shown;
    // none when MuPDF failed on its own.
    const std::optional<std::string>& reason() const { return m_reason; }

private:
    Kind m_kind;
    std::optional<std::string> m_reason;
};

}  // namespace quarrix::pdf
