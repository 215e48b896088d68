/*
 * Turns an error's kind and detail into the sentence what() returns, keeps both for the catcher,
 * and logs the detail on construction, even if the error is later swallowed.
 */
#include "platform/vision/vision_error.h"

#include "platform/diagnostics/debug_log.h"

namespace quarrix::vision {

namespace {

std::string describe(VisionError::Kind kind, const std::string& detail) {
    switch (kind) {
    case VisionError::Kind::ModelMissing: return "The segmentation model isn’t installed (" + detail + ").";
    case VisionError::Kind::ModelUnusable: return "The segmentation model couldn’t be loaded (" + detail + ").";
    case VisionError::Kind::BadInput: return "The picture can’t be analysed (" + detail + ").";
    // Shares the return after the switch, which also covers a value outside the enumeration.
    case VisionError::Kind::Failed: break;
    }
    return "Finding the subject failed (" + detail + ").";
}

}  // namespace

VisionError::VisionError(Kind kind, const std::string& detail)
    : std::runtime_error(describe(kind, detail)), m_kind(kind), m_detail(detail) {
    diagnostics::debugLog("vision", detail);
}

}  // namespace quarrix::vision
