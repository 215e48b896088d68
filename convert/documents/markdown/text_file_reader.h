// Reading a text document (plain text, HTML, Markdown) into UTF-8: the detected encoding first
// (UTF-8, or UTF-16/32 with a byte-order mark), then Windows-1252 for old files.
#pragma once

#include <filesystem>
#include <string>

namespace quarrix::MarkdownOps {

// Throws ToolError::unreadable with the file's name when the file cannot be read or decoded.
std::string readTextFile(const std::filesystem::path& file);

}  // namespace quarrix::MarkdownOps
