/*
 * Picks a converter by the file's extension alone and returns its result as one string. Each kind
 * of document is first read by its own reader, then turned into Markdown by a separate step,
 * except PDF, which takes the path directly. The way back, from Markdown to plain text, is a
 * single call.
 */
#include "convert/documents/markdown/markdown_ops.h"

#include "catalog/tool_error.h"
#include "convert/documents/markdown/html_to_markdown.h"
#include "convert/documents/markdown/markdown_blocks.h"
#include "convert/documents/markdown/markdown_to_plain_text.h"
#include "convert/documents/markdown/pdf_to_markdown.h"
#include "convert/documents/markdown/rich_text_reader.h"
#include "convert/documents/markdown/rich_text_to_markdown.h"
#include "convert/documents/markdown/text_file_reader.h"

#include <algorithm>

namespace quarrix::MarkdownOps {

namespace {

std::string lowercaseExtension(const std::filesystem::path& file) {
    std::string extension = file.extension().string();
    if (!extension.empty()) extension.erase(0, 1);
    // Changes only the ASCII letters, whatever the locale, by setting the bit that separates "A"
    // from "a"; other bytes stay as they are.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c | 0x20 : c); });
    return extension;
}

}  // namespace

bool isMarkdown(const std::filesystem::path& file) {
    const auto extension = lowercaseExtension(file);
    return extension == "md" || extension == "markdown";
}

std::string markdown(const std::filesystem::path& document, const JobControl* control, const ProgressCallback& progress,
                     JobScope* scope) {
    // PDF polls for a stop and reports progress page by page; Word 97 polls while LibreOffice
    // converts it; text is converted at once.
    const auto extension = lowercaseExtension(document);
    if (extension == "html" || extension == "htm") return fromHTML(readHtmlFile(document));
    // plainBlocks escapes the text, so a "*" in the file stays a "*" when the Markdown is read.
    if (extension == "txt" || extension == "text") return assemble(plainBlocks(readTextFile(document)));
    if (isRichTextExtension(extension)) return fromStyledText(readRichText(document, extension, control, scope));
    if (extension == "pdf") return fromPDF(document, control, progress);
    std::string kind = extension;
    std::transform(kind.begin(), kind.end(), kind.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c & ~0x20 : c); });
    // A file without an extension gives "Converting these files"; otherwise the extension is shown
    // in capitals, "xyz" as "XYZ".
    throw ToolError::unsupported("Converting " + (kind.empty() ? std::string("these") : kind) +
                                 " files to Markdown isn’t supported yet.");
}

// The extension is not checked here: whatever text the file holds is read as Markdown.
std::string plainText(const std::filesystem::path& markdownFile) { return toPlainText(readTextFile(markdownFile)); }

}  // namespace quarrix::MarkdownOps
