// The rows of GitHub-flavoured Markdown tables: a header row, a delimiter row with as many cells
// (":-:", "---:", with or without outer pipes), then body rows until a blank line or another
// block. A row splits at every "|" that no backslash escapes; "\|" inside a cell, code spans
// included, stands for the pipe itself.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarrix::MarkdownOps {

// The cells of a row (a line trimmed of blanks): outer pipes dropped, each cell trimmed, "\|"
// read as "|".
std::vector<std::string> tableCells(std::string_view trimmed);

// The number of cells of a delimiter row, or none when the line is not one.
std::optional<std::size_t> delimiterCellCount(std::string_view trimmed);

// Whether the line holds a "|" that no backslash escapes, as a header row must.
bool hasUnescapedPipe(std::string_view trimmed);

}  // namespace quarrix::MarkdownOps
