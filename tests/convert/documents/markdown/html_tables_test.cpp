/*
 * Checks how HTML tables are measured before they are written as Markdown. The survey decides for
 * each table how many columns it has, whether it only lays out the page and whether its first row
 * is a title, while the grid below it works out which column a cell falls into once spans from
 * earlier rows are counted.
 */
#include "convert/documents/markdown/html_tables.h"

#include <gtest/gtest.h>

namespace quarrix::MarkdownOps {
namespace {

// The shape of the page's first table.
TableShape firstShape(const std::string& html) {
    // The survey is keyed by the offset of the table's opening tag, which is how the first table
    // is picked even when others are nested in it.
    const auto shapes = surveyTables(html);
    const auto found = shapes.find(html.find("<table"));
    return found == shapes.end() ? TableShape{} : found->second;
}

TEST(HtmlTables, Shapes) {
    struct Case {
        const char* name;
        std::string html;
        std::size_t columns;
        bool isLayout;
        bool hasTitleRow;
    };
    // One column, a heading or another table in a cell, or too many columns make a table a layout,
    // while lists and preformatted text do not. In the last case the cells ask for 1,001 columns,
    // but the count is reported as just one past the maximum.
    const Case cases[] = {
        {"plain", "<table><tr><td>a<td>b</table>", 2, false, false},
        {"widest row counts", "<table><tr><td>a<tr><td>b<td>c<td>d</table>", 3, false, false},
        {"colspan", "<table><tr><td colspan=3>t<tr><td>a<td>b<td>c</table>", 3, false, true},
        {"rowspan holds a column below", "<table><tr><td rowspan=2>x<td>1<tr><td>2<td>3</table>", 3, false, false},
        {"one column", "<table><tr><td>a<tr><td>b</table>", 1, true, false},
        {"heading in a cell", "<table><tr><td><h2>T</h2><td>b</table>", 2, true, false},
        {"list in a cell", "<table><tr><td><ul><li>x</ul><td>b</table>", 2, false, false},
        {"table in a cell", "<table><tr><td><table><tr><td>x<td>y</table><td>b</table>", 2, true, false},
        {"pre in a cell", "<table><tr><td><pre>x</pre><td>b</table>", 2, false, false},
        {"tags in comments and scripts do not count",
         "<table><tr><td>a<td>b<!-- <h1> --><script>'<ul>'</script></table>", 2, false, false},
        {"too wide", "<table><tr><td colspan=1000>a<td>b</table>", SpanGrid::maximumColumns + 1, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TableShape shape = firstShape(c.html);
        EXPECT_EQ(shape.columns, c.columns);
        EXPECT_EQ(shape.isLayout, c.isLayout);
        EXPECT_EQ(shape.hasTitleRow, c.hasTitleRow);
    }
}

TEST(HtmlTables, SpanGridPlacesCellsBesideHeldColumns) {
    // Spans are given as columns, then rows. The first cell is one column wide and two rows high,
    // so it holds column 0 in the second row as well and is gone in the third.
    SpanGrid grid;
    grid.beginRow();
    EXPECT_EQ(grid.place({1, 2}), 0u);
    EXPECT_EQ(grid.place({2, 1}), 1u);
    EXPECT_EQ(grid.endRow(), 3u);
    grid.beginRow();
    EXPECT_EQ(grid.place({1, 1}), 1u);  // column 0 is held from above
    EXPECT_EQ(grid.endRow(), 2u);
    grid.beginRow();
    EXPECT_EQ(grid.place({1, 1}), 0u);
    EXPECT_EQ(cellSpan("td colspan=\"3\" rowspan=0").columns, 3u);
    // In HTML a rowspan of 0 reaches to the end of the row group. It is turned into 65534, the
    // largest span HTML allows, and a colspan is capped at 1000 even when its digits overflow an
    // integer.
    EXPECT_EQ(cellSpan("td colspan=\"3\" rowspan=0").rows, 65534u);
    EXPECT_EQ(cellSpan("td colspan=99999999999999999999").columns, 1000u);
    EXPECT_EQ(cellSpan("td colspan=x").columns, 1u);
}

}  // namespace
}  // namespace quarrix::MarkdownOps
