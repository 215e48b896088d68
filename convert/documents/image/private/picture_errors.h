// How a failure of the picture layer reads to the user once a picture is decoded. Pixels are
// decoded lazily, so a damaged file may fail in any later step (turning, resizing, encoding):
// whatever the step, that file is then unreadable, never "too large" nor "couldn’t save".
#pragma once

#include "catalog/tool_error.h"
#include "platform/image/bitmap.h"
#include "platform/image/image_failure.h"

namespace quarrix::ImageOps {

// The unreadable error of `picture`'s source file when the failure is its damage, else `otherwise`.
inline ToolError pictureError(const image::ImageFailure& failure, const image::Bitmap& picture, ToolError otherwise) {
    if (failure.kind() == image::ImageFailure::Kind::Unreadable && !picture.sourceFile().empty())
        return ToolError::unreadable(picture.sourceFile().filename().string());
    return otherwise;
}

}  // namespace quarrix::ImageOps
