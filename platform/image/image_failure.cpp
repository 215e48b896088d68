#include "platform/image/image_failure.h"

#include "platform/diagnostics/debug_log.h"

namespace quarrix::image {

ImageFailure::ImageFailure(Kind kind, const std::string& detail, std::int64_t width, std::int64_t height)
    : std::runtime_error(detail), m_kind(kind), m_width(width), m_height(height) {
    diagnostics::debugLog("image", detail);
}

}  // namespace quarrix::image
