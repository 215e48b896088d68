/*
 * Turns one picture's pixels into plain text with the calling thread's own recogniser, rethrowing
 * its failures as ToolError.
 */
#include "catalog/tool_error.h"
#include "convert/documents/text/text_ops.h"
#include "convert/documents/text/text_errors.h"
#include "platform/ocr/ocr_failure.h"

namespace quarrix::TextOps {

std::string recognize(const ocr::PixelView& picture, int dotsPerInch) {
    std::vector<ocr::RecognizedLine> lines;
    try {
        lines = ocr::TextRecognizer::forThisThread().recognize(picture, dotsPerInch);
    } catch (const ocr::OcrFailure& failure) {
        throw recognitionError(failure);
    }
    std::string text;
    for (const auto& line : lines) {
        // Testing the text rather than a line index keeps leading empty lines from adding a line
        // feed.
        if (!text.empty()) text += '\n';
        text += line.text;
    }
    return text;
}

}  // namespace quarrix::TextOps
