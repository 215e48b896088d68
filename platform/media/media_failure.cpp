/*
 * Fills the exception that carries media failures.
 */
#include "platform/media/media_failure.h"

namespace quarrix {

// The base copies `detail` before m_detail moves it, as bases initialise first.
MediaFailure::MediaFailure(Kind kind, std::string detail, std::optional<std::string> reason)
    : std::runtime_error(detail), m_kind(kind), m_detail(std::move(detail)), m_reason(std::move(reason)) {}

}  // namespace quarrix
