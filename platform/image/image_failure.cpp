/*
 * Builds the picture layer's error: constructing one logs its detail and, for a failed write,
 * searches that detail for the system's reason.
 */
#include "platform/image/image_failure.h"

#include "platform/diagnostics/debug_log.h"
#include "platform/fs/system_reason.h"

namespace quarrix::image {

ImageFailure::ImageFailure(Kind kind, const std::string& detail, std::int64_t width, std::int64_t height)
    : std::runtime_error(detail), m_kind(kind), m_width(width), m_height(height) {
    diagnostics::debugLog("image", detail);
    // The hand-made writers' detail is the system's description itself.
    if (kind == Kind::WriteFailed) m_reason = fs::systemReasonIn(detail);
}

ImageFailure ImageFailure::writeFailed(const std::string& detail, std::optional<std::string> reason) {
    ImageFailure failure(Kind::WriteFailed, detail);
    // Replaces whatever the constructor found in the detail, so passing none here leaves the
    // failure without a reason.
    failure.m_reason = std::move(reason);
    return failure;
}

}  // namespace quarrix::image
