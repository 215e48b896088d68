// Literal text made safe to place in Markdown: backslashes only where a Markdown reader would
// otherwise take the text for markup, so that ordinary text stays readable. Also the delimiters
// around code, link targets and titles, sized or quoted so that their contents cannot end them.
#pragma once

#include <string>
#include <string_view>

namespace quarrix::MarkdownOps {

struct TextPlace {
    // Nothing but container markers precedes the text on its line: "#", ">", "-", "+", "=",
    // "1." and the like would start a block there.
    bool isAtLineStart = false;
    // Inside a link's text or an image's description, where "]" would end it.
    bool isInBrackets = false;
    // Inside a table cell, where "|" would end it.
    bool isInTableCell = false;
};

// Always escapes "\", "*", "_", "`" and "["; the rest only where it would be read as markup:
// "<" that could open a tag or an automatic link, "&" that could start a character reference,
// "~" doubled, and the block starts above.
std::string escapeText(std::string_view text, TextPlace place);

// A code span around `content`: a run of backquotes longer than any inside it, with a space
// inside each end when the content starts or ends with a backquote or with blanks at both ends.
std::string codeSpan(std::string_view content);

// The fence of a code block holding `content`: three backquotes, or more than its longest run.
std::string codeFence(std::string_view content);

// A link target or image source for "(…)": in "<…>" when it holds blanks or parentheses that
// do not pair up, with the characters that would end it or start a reference escaped.
std::string linkDestination(std::string_view target);

// A link title for "(… "title")", its quotes and backslashes escaped.
std::string linkTitle(std::string_view title);

}  // namespace quarrix::MarkdownOps
