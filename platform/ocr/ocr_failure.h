// The one error of the text-recognition layer. Tesseract reports trouble through return codes
// and log lines; this layer turns them into an OcrFailure with a kind the engines can map to the
// program's own messages.
#pragma once

#include <stdexcept>
#include <string>

namespace quarrix::ocr {

class OcrFailure : public std::runtime_error {
public:
    enum class Kind {
        // The picture file could not be read or decoded.
        Unreadable,
        // No language data could be loaded: the recogniser cannot run at all on this machine.
        Unavailable,
        // The picture could not be handed to the recogniser or recognition itself failed.
        Failed,
    };

    // The detail goes to the debug log, never to the user.
    OcrFailure(Kind kind, const std::string& detail);
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

}  // namespace quarrix::ocr
