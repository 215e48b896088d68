// The line rules of Markdown to plain text: heading and quote markers go, task and bullet items
// get "☑ ", "☐ " or "• ", and HTML tags go. Each is "replace every match of a fixed pattern",
// applied in that order. (Links, images and automatic links are the inline reader's: which of
// them a bracket or "<" starts depends on the code spans and tags around it.)
//
// Each rule is matched by hand, with exactly the results of its regular expression (written
// above each function), in time linear in the line's length: as regular expressions, several
// looked to the end of the line from every "[", "<" or blank, so that a line of many brackets or
// a deeply indented list item took minutes, and a very long indent overflowed the matcher's
// backtracking stack.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace quarrix::MarkdownOps {

// The markers at the start of a line: heading, quote, task, bullet.
std::string rewriteBlockMarkers(std::string_view line);

// The HTML rule: `text` without its tags, comments and declarations ("\<" is no tag).
std::string removeHtmlTags(std::string_view text);
// The end of the tag, comment or declaration that `text` starts with, or npos.
std::size_t htmlTagEnd(std::string_view text);

// Where the tag, comment, declaration, processing instruction or CDATA section starting at a
// "<" of `text` ends (just past it), or npos. Asked at positions that never go back, it reads
// the text about once, however many "<" fail to start a tag.
class HtmlTagFinder {
public:
    explicit HtmlTagFinder(std::string_view text);
    ~HtmlTagFinder();
    std::size_t end(std::size_t start);

private:
    class Scanner;
    std::unique_ptr<Scanner> m_scanner;
};

// Tested on a line without its leading and trailing spaces and tabs. A table's delimiter row
// ("|---|:---:|") holds at least one "|"; a rule is three or more "-", "*" or "_" (the same one),
// blanks between them allowed.
bool isTableDelimiter(std::string_view trimmed);
bool isHorizontalRule(std::string_view trimmed);

}  // namespace quarrix::MarkdownOps
