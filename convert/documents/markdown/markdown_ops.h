// MarkdownOps: the Markdown tool's engine. Documents become Markdown (HTML and plain text here;
// PDF and word-processor files once their readers exist), and Markdown files become plain text.
// Stateless: every operation depends only on its input and may run on several workers at once;
// what the files of one job share lives in the job's scope.
#pragma once

#include "convert/job/job_control.h"
#include "convert/job/job_scope.h"

#include <filesystem>
#include <string>

namespace quarrix::MarkdownOps {

// Whether the file is Markdown by its extension ("md" or "markdown", in any letter case).
bool isMarkdown(const std::filesystem::path& file);

// The document as Markdown text, chosen by the file's extension. Throws ToolError: unreadable
// for a file that cannot be read as text, unsupported for a kind of document that cannot be
// converted yet. An empty result is not an error: the caller decides what it means. With the
// job's `scope`, the Word 97 files of the job are converted several to a LibreOffice run.
std::string markdown(const std::filesystem::path& document, const JobControl* control, const ProgressCallback& progress,
                     JobScope* scope = nullptr);

// A Markdown file as plain text. Throws ToolError::unreadable.
std::string plainText(const std::filesystem::path& markdownFile);

}  // namespace quarrix::MarkdownOps
