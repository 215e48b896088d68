// How the recogniser's failures read to the user. Kept in one place so every text operation
// words them the same way.
#pragma once

#include <string>

#include "catalog/tool_error.h"
#include "platform/ocr/ocr_failure.h"

namespace quarrix::TextOps {

inline constexpr const char* recognitionUnavailableText =
    "On-device text recognition isn’t available: install the tesseract-ocr-eng package.";
inline constexpr const char* recognitionFailedText = "On-device text recognition failed on this picture.";

// An unreadable picture names the file; the two other kinds are fixed sentences.
inline ToolError recognitionError(const ocr::OcrFailure& failure, const std::string& fileName = {}) {
    switch (failure.kind()) {
    case ocr::OcrFailure::Kind::Unreadable: return ToolError::unreadable(fileName);
    case ocr::OcrFailure::Kind::Unavailable: return ToolError::unsupported(recognitionUnavailableText);
    case ocr::OcrFailure::Kind::Failed: break;
    }
    return ToolError::unsupported(recognitionFailedText);
}

}  // namespace quarrix::TextOps
