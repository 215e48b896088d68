// Word-processor documents (DOCX, ODT, RTF, RTFD) read into styled text, chosen by the file's
// extension. Word 97 (DOC) files are converted to DOCX by LibreOffice first, when it is
// installed; without it they are unreadable.
#pragma once

#include "convert/documents/markdown/styled_text.h"
#include "convert/job/job_control.h"
#include "convert/job/job_scope.h"

#include <filesystem>

namespace quarrix::MarkdownOps {

// Whether the extension (lowercased, without its dot) names a document this reader takes.
bool isRichTextExtension(std::string_view extension);

// Throws ToolError::unreadable with the file's name for a file that cannot be read as its kind:
// damaged, not what its name says, or over the size limits of a packaged document. Only the
// Word 97 conversion polls `control`: a stop throws ToolError::stopped. With the job's `scope`,
// a Word 97 file is converted in one LibreOffice run with others of the job.
StyledText readRichText(const std::filesystem::path& document, std::string_view extension,
                        const JobControl* control = nullptr, JobScope* scope = nullptr);

}  // namespace quarrix::MarkdownOps
