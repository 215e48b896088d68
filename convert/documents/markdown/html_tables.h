// What the Markdown conversion must know about an HTML table before it writes the table's first
// line: how many columns its widest row spans once colspan and rowspan are counted (every row of
// a GFM table must have as many cells, or a reader cuts them to the header's width), whether it
// lays out a page rather than holding data, and whether its first row is one spanned title.
// A survey walks the whole page once, ahead of the conversion.
#pragma once

#include <cstddef>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quarrix::MarkdownOps {

struct TableShape {
    std::size_t columns = 0;
    // One column, or cells holding headings or whole tables, or too wide to read as a table: its
    // blocks are written in reading order instead.
    bool isLayout = true;
    // The first row is a single cell spanning every column above further rows: it is written as
    // a paragraph above the table rather than as a one-cell header.
    bool hasTitleRow = false;
};

// A cell's colspan and rowspan, as HTML bounds them; a rowspan of 0 reaches the table's end.
struct CellSpan {
    std::size_t columns = 1;
    std::size_t rows = 1;
};
CellSpan cellSpan(std::string_view tag);

// The columns that cells spanning down from earlier rows hold, and the place of each new cell.
class SpanGrid {
public:
    // Tables wider than this are read as layout; it also bounds the padding written per row.
    static constexpr std::size_t maximumColumns = 100;

    void beginRow() { m_cursor = 0; }
    // The first column of a cell of that span: the first one from the cursor that no cell above
    // holds. The cursor moves past the cell.
    std::size_t place(CellSpan span);
    // Ends the row: cells spanning further rows hold their columns one row less. Returns the
    // row's width, columns held from above included.
    std::size_t endRow();
    std::size_t cursor() const { return m_cursor; }

private:
    std::vector<std::size_t> m_heldRows;  // per column: rows still held, this one included
    std::size_t m_cursor = 0;
};

// The shape of every table of the page, by the offset of its opening tag's "<".
using TableShapes = std::unordered_map<std::size_t, TableShape>;
TableShapes surveyTables(std::string_view html);

}  // namespace quarrix::MarkdownOps
