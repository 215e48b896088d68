// The Markdown tool: a Markdown file becomes plain text beside it, every other document becomes
// Markdown.
#include "engine/tool_branches.h"

#include "convert/documents/markdown/markdown_ops.h"
#include "convert/job/staging.h"
#include "platform/text/unicode_characters.h"

namespace quarrix {

ItemResult runMarkdownTool(const FileJob& job) {
    if (MarkdownOps::isMarkdown(job.source)) {
        const std::string text = MarkdownOps::plainText(job.source);
        // An empty file, or one of blank lines and markup alone, has nothing to convert: an
        // empty text file beside it would pass for a success.
        if (text::trimWhiteSpace(text).empty()) return job.skipped("No text found");
        const auto output = job.planner.reserveFile(job.outputFolder, job.baseName, "txt");
        Staging::writeBytes(output, text);
        return job.done({output}, "Markdown → plain text");
    }
    const std::string markdown = MarkdownOps::markdown(job.source, job.control, job.progress, job.scope);
    if (text::trimWhiteSpace(markdown).empty()) return job.skipped("No text found");
    const auto output = job.planner.reserveFile(job.outputFolder, job.baseName, "md");
    Staging::writeBytes(output, markdown);
    return job.done({output});
}

}  // namespace quarrix
