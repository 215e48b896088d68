// The searchable text layer of images-to-pdf --ocr: a PDF the job has just written is replaced,
// in place, by its searchable copy. Used by the combined path (one PDF of all pictures) and by
// the per-file path (one PDF per picture).
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "convert/job/job_control.h"

namespace quarrix {

// Makes the copy in a private folder beside `pdf` and then puts it in the PDF's place; the
// folder is removed whatever happens. Throws what making the copy throws (ToolError::stopped
// when the control stops it) and fs::FileSystemError when the copy cannot take the PDF's place;
// on any failure the PDF stays as it was.
void addTextLayer(const std::filesystem::path& pdf, const JobControl* control);

// images-to-pdf --ocr, one PDF for all pictures: adds the layer to the combined PDF and returns
// `message` as it should read. A stopped job (before or during) throws ToolError::stopped; any
// other failure keeps the PDF without a layer and appends
// " · made without searchable text (" + the error's message + ")".
std::string withTextLayer(const std::filesystem::path& pdf, const JobControl* control, std::string message);

// images-to-pdf --ocr, one PDF per picture: adds the layer (no job control, as for a finished
// file) and returns nothing, or, when that failed, the file's message
// "Made without searchable text: " + the error's message; the PDF stays either way.
std::optional<std::string> textLayerProblem(const std::filesystem::path& pdf);

}  // namespace quarrix
