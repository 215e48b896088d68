// Reading one line of inline Markdown for its text: emphasis, strong emphasis and strikethrough
// markers, code-span backquotes, backslash escapes and link syntax go; entity references are
// decoded; white space is kept as written. Block syntax is not interpreted ("1. x" stays "1. x").
// Emphasis follows the CommonMark delimiter rules (flanking runs, the rule of three), so
// "snake_case" and "2 * 3 * 4" keep their characters.
#pragma once

#include <string>
#include <string_view>

namespace quarrix::MarkdownOps {

std::string inlineMarkdownText(std::string_view line);

}  // namespace quarrix::MarkdownOps
