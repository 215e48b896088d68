// The searchable text layer of images-to-pdf --ocr: a PDF the job has just written is replaced,
// in place, by its searchable copy. Used by the combined path (one PDF of all pictures) and by
// the per-file path (one PDF per picture).
#pragma once

#include <filesystem>

#include "engine/job_control.h"

namespace quarrix {

// Makes the copy in a private folder beside `pdf` and then puts it in the PDF's place; the
// folder is removed whatever happens. Throws what making the copy throws (ToolError::stopped
// when the control stops it) and fs::FileSystemError when the copy cannot take the PDF's place;
// on any failure the PDF stays as it was.
void addTextLayer(const std::filesystem::path& pdf, const JobControl* control);

}  // namespace quarrix
