// Word 97 (.doc) files, read through LibreOffice when it is installed: its headless writer saves
// the document as DOCX in a private folder, and the DOCX reader takes it from there. The binary
// format has no reader of its own here.
#pragma once

#include "convert/job/job_control.h"

#include <filesystem>
#include <stdexcept>

namespace quarrix::MarkdownOps {

// LibreOffice is missing, failed, ran past its time limit, or wrote no document.
class Word97Failure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes `document` as DOCX into `outputFolder` (an empty private folder) and returns the DOCX's
// path. Throws Word97Failure; a stop through `control` kills LibreOffice and throws
// ToolError::stopped.
std::filesystem::path convertWord97ToDocx(const std::filesystem::path& document,
                                          const std::filesystem::path& outputFolder, const JobControl* control);

}  // namespace quarrix::MarkdownOps
