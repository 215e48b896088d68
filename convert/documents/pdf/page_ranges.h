// Page selections as people type them ("1-3, 5") turned into 0-based page indexes and back.
// Pure functions: the caller words any message about a text that does not parse.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarrix::PageRanges {

// The pages named by `text`, in the order first named, without repeats; nothing when the text
// is not a selection of pages 1...pageCount. Pieces are separated by ",", ";" and plain spaces;
// a piece is a page ("7", "+7", "007") or a range ("2-5", "-5" from the first page, "5-" to the
// last, "-" every page). A "-" standing between two numbers with spaces beside it joins them,
// so "1 - 3" is pages 1 to 3.
std::optional<std::vector<int>> parse(std::string_view text, int pageCount);

// Indexes back as 1-based runs: {0, 1, 2, 4} reads "1-3, 5". Runs follow the list's order.
std::string describe(const std::vector<int>& indexes);

}  // namespace quarrix::PageRanges
