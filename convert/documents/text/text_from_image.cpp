#include "catalog/tool_error.h"
#include "convert/documents/text/text_errors.h"
#include "convert/documents/text/text_ops.h"
#include "platform/ocr/ocr_failure.h"
#include "platform/ocr/picture_file.h"

namespace quarrix::TextOps {

std::string textFromImage(const std::filesystem::path& file) {
    ocr::Picture picture;
    try {
        picture = ocr::readPicture(file);
    } catch (const ocr::OcrFailure& failure) {
        throw recognitionError(failure, file.filename().string());
    }
    return recognize(picture.view());
}

}  // namespace quarrix::TextOps
