// The save that both combining operations end with (pdf_combine.cpp).
#pragma once

#include "convert/documents/pdf/pdf_ops.h"

#include <cstdint>

namespace quarrix::PDFOps::detail {

// The file's size in bytes, 0 when it cannot be read: paces the save's progress.
std::int64_t sizeOf(const stdfs::path& file);

// Writes `document` to `destination` through Staging, packing its objects into object streams
// when `packsObjects`. Throws stopped when the control stopped the write.
void writeCombined(pdf::Document& document, const stdfs::path& destination, const JobControl* control,
                   std::int64_t expectedBytes, bool packsObjects);

}  // namespace quarrix::PDFOps::detail
