// The line rules of Markdown to plain text. The ten rewrites of one line: heading and quote
// markers go, task and bullet items get "☑ ", "☐ " or "• ", an image becomes its text, a link
// becomes "text (target)", an automatic link (of any scheme, or an e-mail address) loses its angle
// brackets and HTML tags go. Each is "replace every match of a fixed pattern", applied in that
// order.
//
// Each rule is matched by hand, with exactly the results of its regular expression (written
// above each function), in time linear in the line's length: as regular expressions, several
// looked to the end of the line from every "[", "<" or blank, so that a line of many brackets or
// a deeply indented list item took minutes, and a very long indent overflowed the matcher's
// backtracking stack.
#pragma once

#include <string>
#include <string_view>

namespace quarrix::MarkdownOps {

std::string rewriteLine(std::string_view line);

// The two halves of `rewriteLine`: the markers at the start of a line (heading, quote, task,
// bullet), and the inline markup of a paragraph's text, which may span lines (images, links,
// automatic links, tags).
std::string rewriteBlockMarkers(std::string_view line);
std::string rewriteInlineMarkup(std::string_view text);

// The HTML rule alone: `text` without its tags, comments and declarations.
std::string removeHtmlTags(std::string_view text);
// The end of the tag, comment or declaration that `text` starts with, or npos.
std::size_t htmlTagEnd(std::string_view text);

// Tested on a line without its leading and trailing spaces and tabs. A table's delimiter row
// ("|---|:---:|") holds at least one "|"; a rule is three or more "-", "*" or "_" (the same one),
// blanks between them allowed.
bool isTableDelimiter(std::string_view trimmed);
bool isHorizontalRule(std::string_view trimmed);

}  // namespace quarrix::MarkdownOps
