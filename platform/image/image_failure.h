// The one error type of the picture layer. Every libvips or Exiv2 failure leaves this layer as an
// ImageFailure of a small closed kind, carrying the library's own words as detail; the image
// engine turns it into the user's message where it knows which file the failure concerns. The
// detail goes to the debug log (see platform/diagnostics), never to the user.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace quarrix::image {

class ImageFailure : public std::runtime_error {
public:
    enum class Kind {
        Unreadable,   // not a picture, a format we do not decode, corrupt or truncated data
        TooLarge,     // over the pixel limit, or too big a canvas to allocate
        WriteFailed,  // the encoder could not make or finish the file
    };

    ImageFailure(Kind kind, const std::string& detail, std::int64_t width = 0, std::int64_t height = 0);
    // A failed write with the system's reason for it, which may be shown ("No space left on device").
    static ImageFailure writeFailed(const std::string& detail, std::optional<std::string> reason);

    Kind kind() const { return m_kind; }
    // For WriteFailed: the system's description of why, when the system refused the write (a full
    // disk, say); none when the encoder failed on its own. Unlike the detail, it may be shown.
    const std::optional<std::string>& reason() const { return m_reason; }
    // For TooLarge: the size that was refused, in pixels.
    std::int64_t width() const { return m_width; }
    std::int64_t height() const { return m_height; }

private:
    Kind m_kind;
    std::int64_t m_width;
    std::int64_t m_height;
    std::optional<std::string> m_reason;
};

}  // namespace quarrix::image
