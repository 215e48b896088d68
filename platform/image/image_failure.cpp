#include "platform/image/image_failure.h"

namespace quarrix::image {

ImageFailure::ImageFailure(Kind kind, const std::string& detail, std::int64_t width, std::int64_t height)
    : std::runtime_error(detail), m_kind(kind), m_width(width), m_height(height) {}

}  // namespace quarrix::image
