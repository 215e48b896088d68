// PDFOps::makeSearchable: a copy of a PDF whose scanned pages carry an invisible, searchable text
// layer, looking exactly as before. Kept apart from pdf_ops.h because it is the one PDF
// operation that needs text recognition.
#pragma once

#include <filesystem>

#include "convert/job/job_control.h"

namespace quarrix::PDFOps {

// Each page without any text of its own is drawn at 300 dpi (less for very large pages),
// recognised, and given the recognised words as invisible text over its picture; pages that
// already have text are copied as they are, so no page gets a second layer. Pages are
// recognised in parallel on the shared recognition threads. Waits while paused and throws
// ToolError::stopped between pages and during the write; nothing is left at the destination
// then. Throws unreadable or lockedPDF for a source it cannot open, unsupported when recognition
// is not available or fails, writeFailed when the copy cannot be written.
void makeSearchable(const std::filesystem::path& source, const std::filesystem::path& destination,
                    const JobControl* control, const ProgressCallback& progress);

}  // namespace quarrix::PDFOps
