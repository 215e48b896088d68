/*
 * Walks a page's tags and works out the shape of its tables before any Markdown is written. Survey
 * keeps a stack of open tables, each placing its cells in its own SpanGrid; closing a table turns
 * its counts into a TableShape, stored under the offset of the opening tag. The converter looks
 * shapes up by that offset and places cells with the same cellSpan and SpanGrid, so the two must
 * treat rows and cells alike. A SpanGrid expects beginRow, then place for each cell, then endRow.
 */
#include "convert/documents/markdown/html_tables.h"

#include "convert/documents/markdown/html_tokens.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>

namespace quarrix::MarkdownOps {

namespace {

std::optional<std::size_t> number(std::string_view name, std::string_view tag) {
    const auto text = attribute(name, tag);
    if (!text) return std::nullopt;
    const auto start = text->find_first_not_of(" \t\n");
    if (start == std::string::npos) return std::nullopt;
    std::size_t value = 0;
    // Reading stops at the first character that is no digit, so "2px" gives 2. "-1" and "+2" give
    // no number, and cellSpan then keeps its default of 1.
    const auto [end, error] = std::from_chars(text->data() + start, text->data() + text->size(), value);
    // A value too large for the type becomes the largest one, so that cellSpan cuts it to its
    // upper bound instead of falling back to 1.
    if (error == std::errc::result_out_of_range) return SIZE_MAX;
    if (error != std::errc()) return std::nullopt;
    return value;
}

// What only a table laying out a page holds in its cells: headings, and whole tables. Paragraphs,
// lists and code go into a data table's cell as its lines.
bool isLayoutContent(std::string_view name) { return isHeading(name) || name == "table"; }

// Follows the tags as the converter will: the same skipped elements, and nothing counted inside
// preformatted text.
class Survey : public HtmlVisitor {
public:
    TableShapes take() {
        while (!m_open.empty()) closeTable();
        // Tables the page left open were closed above, innermost first, so they have a shape too.
        // The map is moved out, so this is called once, after the walk.
        return std::move(m_shapes);
    }

    void onTag(std::string_view tag, std::size_t offset) override {
        const bool isClosing = !tag.empty() && tag[0] == '/';
        const std::string name = tagName(tag);
        if (isSkippedElement(name)) {
            if (!isClosing) ++m_skipDepth;
            else if (m_skipDepth > 0) --m_skipDepth;
            return;
        }
        if (m_skipDepth > 0) return;
        if (name == "pre") {
            if (!isClosing) ++m_preformattedDepth;
            else if (m_preformattedDepth > 0) --m_preformattedDepth;
            return;
        }
        if (m_preformattedDepth > 0) return;
        // This comes before the push below, so a nested table marks the table around it and not
        // itself.
        if (!isClosing && isLayoutContent(name) && !m_open.empty()) m_open.back().hasLayoutContent = true;
        if (name == "table") {
            if (isClosing) {
                if (!m_open.empty()) closeTable();
            } else {
                m_open.push_back({offset});
            }
            return;
        }
        if (m_open.empty()) return;
        Open& table = m_open.back();
        if (name == "tr") {
            // Both "<tr>" and "</tr>" end the open row. With none open this does nothing, so
            // "</tr><tr>" does not count a row twice.
            endRow(table);
            if (!isClosing) {
                table.grid.beginRow();
                table.isRowOpen = true;
            }
        } else if ((name == "td" || name == "th") && !isClosing) {
            if (!table.isRowOpen) {
                table.grid.beginRow();
                table.isRowOpen = true;
            }
            const CellSpan span = cellSpan(tag);
            // `rows` grows when a row that held a cell ends, so empty rows at the top do not hide
            // the first real one. With several cells firstSpan is the last one's, but closeTable
            // reads it when there was exactly one.
            if (table.rows == 0) {
                ++table.firstRowCells;
                table.firstSpan = span;
            }
            table.grid.place(span);
            ++table.rowCells;
        }
    }

    void onText(std::string_view) override {}

private:
    struct Open {
        std::size_t offset = 0;
        SpanGrid grid{};
        bool isRowOpen = false;
        std::size_t rowCells = 0;
        std::size_t rows = 0;  // rows that held a cell
        std::size_t columns = 0;
        std::size_t firstRowCells = 0;
        CellSpan firstSpan{};
        bool hasLayoutContent = false;
    };

    static void endRow(Open& table) {
        if (!table.isRowOpen) return;
        // The grid's row ends even when it held no cell, because columns held from above must
        // still count down.
        table.columns = std::max(table.columns, table.grid.endRow());
        if (table.rowCells > 0) ++table.rows;
        table.rowCells = 0;
        table.isRowOpen = false;
    }

    void closeTable() {
        Open& table = m_open.back();
        endRow(table);
        TableShape shape;
        shape.columns = table.columns;
        shape.isLayout = table.columns <= 1 || table.columns > SpanGrid::maximumColumns || table.hasLayoutContent;
        // A first row of one cell with colspan 3 above a row of three cells is a title: 3 columns,
        // 2 rows, and a span of 3 that covers them. A rowspan above 1 rules it out, as the cell
        // would reach into the data.
        shape.hasTitleRow = !shape.isLayout && table.rows >= 2 && table.firstRowCells == 1 &&
                            table.firstSpan.columns >= table.columns && table.firstSpan.rows == 1;
        m_shapes[table.offset] = shape;
        m_open.pop_back();
        // A table inside a cell is a block that cell cannot hold either.
        if (!m_open.empty()) m_open.back().hasLayoutContent = true;
    }

    TableShapes m_shapes;
    std::vector<Open> m_open;
    int m_skipDepth = 0;
    int m_preformattedDepth = 0;
};

}  // namespace

CellSpan cellSpan(std::string_view tag) {
    CellSpan span;
    // HTML's own bounds: colspan 1 to 1000, rowspan 0 (to the end) to 65534.
    if (const auto columns = number("colspan", tag)) span.columns = std::clamp<std::size_t>(*columns, 1, 1000);
    if (const auto rows = number("rowspan", tag)) span.rows = *rows == 0 ? 65534 : std::min<std::size_t>(*rows, 65534);
    return span;
}

// With a first cell of rowspan 2 and a second plain one, the cells get columns 0 and 1. In the
// next row column 0 is still held, so the first cell there starts at 1.
std::size_t SpanGrid::place(CellSpan span) {
    // Columns past the widest a table may have are not tracked: such a table is not written as one.
    const std::size_t limit = maximumColumns + 1;
    while (m_cursor < m_heldRows.size() && m_heldRows[m_cursor] > 0) ++m_cursor;
    const std::size_t start = m_cursor;
    // The limit is one past the maximum: a wider table stops at 101 columns, which closeTable
    // still sees as more than 100, while a huge colspan cannot grow the vector further.
    const std::size_t end = std::min(start + span.columns, limit);
    if (m_heldRows.size() < end) m_heldRows.resize(end, 0);
    // A wide cell may run over a column that a cell from above still holds; the longer of the two
    // holds stays.
    for (std::size_t column = start; column < end; ++column) m_heldRows[column] = std::max(m_heldRows[column], span.rows);
    m_cursor = std::min(start + span.columns, limit);
    return start;
}

std::size_t SpanGrid::endRow() {
    std::size_t width = m_cursor;
    for (std::size_t column = 0; column < m_heldRows.size(); ++column) {
        if (m_heldRows[column] > 0) {
            // Held columns to the right of the last cell widen the row: with the cursor at 1 and
            // column 2 held from above, the width is 3.
            width = std::max(width, column + 1);
            --m_heldRows[column];
        }
    }
    m_cursor = 0;
    return width;
}

TableShapes surveyTables(std::string_view html) {
    Survey survey;
    walkHtml(html, survey);
    return survey.take();
}

}  // namespace quarrix::MarkdownOps
