/*
 * Checks how lines of GFM tables are recognised and taken apart: a delimiter row gives its number
 * of columns or nothing, and other rows are split at pipes that no backslash escapes.
 */
#include "convert/documents/markdown/gfm_tables.h"

#include <gtest/gtest.h>

namespace quarrix::MarkdownOps {
namespace {

TEST(GfmTables, DelimiterRows) {
    // One pipe anywhere is enough, but "---" without a pipe is no delimiter row, as in Markdown it
    // is a rule or a heading's underline.
    const std::pair<const char*, std::optional<std::size_t>> cases[] = {
        {"| --- | --- |", 2},      {":-: | -----------:", 2}, {"|-|", 1},       {"--- |", 1},
        {"| :--- |", 1},           {"---", std::nullopt},     {"- | x", std::nullopt},
        {"| -- - |", std::nullopt}, {"| ::- |", std::nullopt}, {"|", std::nullopt},
    };
    for (const auto& [line, expected] : cases) {
        SCOPED_TRACE(line);
        EXPECT_EQ(delimiterCellCount(line), expected);
    }
}

TEST(GfmTables, CellsSplitAtUnescapedPipes) {
    using Cells = std::vector<std::string>;
    EXPECT_EQ(tableCells("| f\\|oo  |"), Cells{"f|oo"});
    // An escaped pipe does not split even inside a code span, and it loses its backslash there
    // too.
    EXPECT_EQ(tableCells("| b `\\|` az | x |"), (Cells{"b `|` az", "x"}));
    EXPECT_EQ(tableCells("bar | baz"), (Cells{"bar", "baz"}));
    EXPECT_EQ(tableCells("| a || c |"), (Cells{"a", "", "c"}));
    EXPECT_EQ(tableCells("a \\|"), Cells{"a |"});
    EXPECT_TRUE(hasUnescapedPipe("a | b"));
    EXPECT_FALSE(hasUnescapedPipe("a \\| b"));
}

}  // namespace
}  // namespace quarrix::MarkdownOps
