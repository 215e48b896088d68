// Markdown to plain text, line by line: fenced code is kept verbatim, table rows become
// tab-separated lines, delimiter rows and rules go, block markers are rewritten (bullets as "•",
// tasks as "☑"/"☐", links as "text (target)"), and inline markup is read for its text.
#pragma once

#include <string>
#include <string_view>

namespace quarrix::MarkdownOps {

std::string toPlainText(std::string_view markdown);

}  // namespace quarrix::MarkdownOps
