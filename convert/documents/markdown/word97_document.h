// Word 97 (.doc) files, read through LibreOffice when it is installed: its headless writer saves
// the document as DOCX in a private folder, and the DOCX reader takes it from there. The binary
// format has no reader of its own here.
#pragma once

#include "convert/job/job_control.h"

#include "convert/job/job_scope.h"

#include <filesystem>
#include <functional>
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

// Starting LibreOffice costs seconds, converting a short file a fraction of one: the Word 97
// files of a job are converted several to a run. The first time a worker needs one, it converts
// in one run that file and a share of the job's other Word 97 files nobody has taken yet (every
// n-th one, so the workers take about one run each, of sixteen files at least), into a private
// folder; a file converted by another worker's run is picked up from there, after waiting for
// that run if need be. A file LibreOffice skips fails alone; a run that crashes or passes its
// time limit leaves its files to be converted one by one. A stop kills the run; each run's
// folder goes once its files are read, or with the job.
//
// Calls `read` with the DOCX of `document` and returns true, or returns false when the document is
// no Word 97 file of the job (convert it alone). Throws Word97Failure; ToolError::stopped on a stop.
bool readWord97InJob(JobScope& scope, const std::filesystem::path& document, const JobControl* control,
                     const std::function<void(const std::filesystem::path& docx)>& read);

}  // namespace quarrix::MarkdownOps
