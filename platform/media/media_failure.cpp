#include "platform/media/media_failure.h"

namespace quarrix {

MediaFailure::MediaFailure(Kind kind, std::string detail)
    : std::runtime_error(detail), m_kind(kind), m_detail(std::move(detail)) {}

}  // namespace quarrix
