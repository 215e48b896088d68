/*
 * Logs the detail as the failure is built, whether or not it is caught.
 */
#include "platform/ocr/ocr_failure.h"

#include "platform/diagnostics/debug_log.h"

namespace quarrix::ocr {

OcrFailure::OcrFailure(Kind kind, const std::string& detail) : std::runtime_error(detail), m_kind(kind) {
    diagnostics::debugLog("ocr", detail);
}

}  // namespace quarrix::ocr
