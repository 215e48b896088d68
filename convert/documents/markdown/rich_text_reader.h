// Word-processor documents (DOCX, ODT, RTF, RTFD) read into styled text, chosen by the file's
// extension. Word 97 (DOC) files are taken too, and are unreadable: their binary format has no
// reader here.
#pragma once

#include "convert/documents/markdown/styled_text.h"

#include <filesystem>

namespace quarrix::MarkdownOps {

// Whether the extension (lowercased, without its dot) names a document this reader takes.
bool isRichTextExtension(std::string_view extension);

// Throws ToolError::unreadable with the file's name for a file that cannot be read as its kind:
// damaged, not what its name says, or over the size limits of a packaged document.
StyledText readRichText(const std::filesystem::path& document, std::string_view extension);

}  // namespace quarrix::MarkdownOps
