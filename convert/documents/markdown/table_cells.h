// What a data table's cell holds of the blocks inside it, for every reader that writes tables.
// A GFM cell is one line of inline Markdown: the paragraphs, list items and code lines a cell
// holds are parted by "<br>", which GitHub and cmark-gfm render as line breaks inside the cell;
// items are marked "• " or numbered, and each line of code is a code span. Headings and whole
// tables have no form inside a cell: a table whose cells hold them lays out a page, and the
// readers write its blocks in reading order instead of a table (as they do a table of one column).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quarrix::MarkdownOps {

inline constexpr std::string_view cellLineBreak = "<br>";

// "• " for an item of a bulleted list, "3. " for the third of a numbered one.
std::string cellItemMarker(std::optional<long long> number);

// Whether "|" in the code is escaped here, or later with the rest of the cell's text.
enum class CellPipes { EscapeNow, EscapedLater };

// Each line of `code` that is not blank as a code span, the spans parted by "<br>"; trailing
// blanks go. Empty when the code holds nothing but blanks.
std::string cellCode(std::string_view code, CellPipes pipes);

}  // namespace quarrix::MarkdownOps
