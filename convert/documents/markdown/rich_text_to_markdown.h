// Styled text from a word-processor reader (DOCX, ODT, RTF) as Markdown: each paragraph becomes a
// heading, a list item, a table cell or a paragraph, by its paragraph style, the list marker at
// its start and its font size against the document's body size.
#pragma once

#include "convert/documents/markdown/styled_text.h"

#include <string>
#include <vector>

namespace quarrix::MarkdownOps {

// Paragraphs end at each "\n" of the text. The text is taken apart as it is converted: pass it
// on (std::move) rather than copying a whole document's.
std::string fromStyledText(StyledText text);

// Gathered table rows as a pipe table: the first row is the header, short rows are padded with
// empty cells, "|" is escaped and hard line breaks become spaces. No trailing line feed.
std::string markdownTable(const std::vector<std::vector<std::string>>& rows);

}  // namespace quarrix::MarkdownOps
