#include "convert/documents/markdown/gfm_tables.h"

#include "convert/documents/markdown/text_lines.h"

namespace quarrix::MarkdownOps {

namespace {

// The row split at unescaped pipes, without the outer ones; cells untrimmed.
std::vector<std::string_view> splitRow(std::string_view trimmed) {
    std::vector<std::string_view> cells;
    std::size_t start = 0;
    if (trimmed.starts_with('|')) start = 1;
    std::size_t cellStart = start;
    for (std::size_t index = start; index < trimmed.size(); ++index) {
        if (trimmed[index] == '\\') {
            ++index;  // the escaped character never splits
        } else if (trimmed[index] == '|') {
            cells.push_back(trimmed.substr(cellStart, index - cellStart));
            cellStart = index + 1;
        }
    }
    // A trailing pipe closes the last cell rather than opening an empty one.
    if (cellStart < trimmed.size() || cells.empty()) cells.push_back(trimmed.substr(cellStart));
    return cells;
}

}  // namespace

bool hasUnescapedPipe(std::string_view trimmed) {
    for (std::size_t index = 0; index < trimmed.size(); ++index) {
        if (trimmed[index] == '\\') ++index;
        else if (trimmed[index] == '|') return true;
    }
    return false;
}

std::vector<std::string> tableCells(std::string_view trimmed) {
    std::vector<std::string> cells;
    for (const std::string_view raw : splitRow(trimmed)) {
        const std::string_view cell = trimBlanks(raw);
        std::string text;
        text.reserve(cell.size());
        for (std::size_t index = 0; index < cell.size(); ++index) {
            if (cell[index] == '\\' && index + 1 < cell.size() && cell[index + 1] == '|') continue;
            text += cell[index];
        }
        cells.push_back(std::move(text));
    }
    return cells;
}

std::optional<std::size_t> delimiterCellCount(std::string_view trimmed) {
    // A lone run of dashes is a rule or a heading's underline: a delimiter row holds a pipe or
    // an alignment colon.
    if (trimmed.find_first_of("|:") == std::string_view::npos) return std::nullopt;
    const auto cells = splitRow(trimmed);
    for (const std::string_view raw : cells) {
        std::string_view cell = trimBlanks(raw);
        if (cell.starts_with(':')) cell.remove_prefix(1);
        if (cell.ends_with(':')) cell.remove_suffix(1);
        if (cell.empty() || cell.find_first_not_of('-') != std::string_view::npos) return std::nullopt;
    }
    return cells.size();
}

}  // namespace quarrix::MarkdownOps
