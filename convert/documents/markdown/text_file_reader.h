// Reading a text document (plain text, HTML, Markdown) into UTF-8. Plain text and Markdown name
// no character set: the detected encoding first (UTF-8, or UTF-16/32 with a byte-order mark), then
// Windows-1252 for old files. An HTML page is read as a browser reads it: a byte-order mark, then
// the character set its head declares, then the same detection.
//
// What comes out must be text: a file holding NUL characters, or mostly control characters and
// undecodable bytes, is something else under a text file's name.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace quarrix::MarkdownOps {

// Throws ToolError::unreadable with the file's name when the file cannot be read or decoded,
// ToolError::notText when it holds no text.
std::string readTextFile(const std::filesystem::path& file);
std::string readHtmlFile(const std::filesystem::path& file);

// Whether decoded text reads as text: no NUL, and control characters and U+FFFD (what no charset
// decoded) together under one character in ten. Line breaks, tabs and form feeds count as text.
bool looksLikeText(std::string_view text);

}  // namespace quarrix::MarkdownOps
