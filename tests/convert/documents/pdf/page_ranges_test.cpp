/*
 * Checks both directions of PageRanges with tables of cases: parse turns text with pages counted
 * from 1 into indexes counted from 0, or into no value when the text is refused, and describe
 * turns such indexes back into text.
 */
#include "convert/documents/pdf/page_ranges.h"

#include <gtest/gtest.h>

namespace quarrix {
namespace {

using Pages = std::optional<std::vector<int>>;

TEST(PageRanges, ParsesSelections) {
    struct Case {
        const char* name;
        std::string text;
        int pageCount;
        Pages expected;
    };
    // No value at all, which differs from an empty list: text that names no page is refused, not
    // read as an empty selection.
    const Pages absent;
    const Case cases[] = {
        {"ranges and singles", "1-3, 5", 10, std::vector{0, 1, 2, 4}},
        {"first-named order, no repeats", "5,1-3;2", 10, std::vector{4, 0, 1, 2}},
        {"open start", "-3", 10, std::vector{0, 1, 2}},
        {"open end", "8-", 10, std::vector{7, 8, 9}},
        {"lone dash is every page", "-", 3, std::vector{0, 1, 2}},
        {"spaced dash joins its numbers", "1 - 3", 10, std::vector{0, 1, 2}},
        {"dash with a space on one side", "2- 4, 7 -8", 10, std::vector{1, 2, 3, 6, 7}},
        {"repeats collapse", "2,2,2", 10, std::vector{1}},
        {"plus sign", "+2", 10, std::vector{1}},
        {"leading zeros", "03", 10, std::vector{2}},
        {"unicode space trimmed in a part", "1\u00a0-\u00a03", 10, std::vector{0, 1, 2}},
        {"last page", "10", 10, std::vector{9}},
        {"reversed range", "3-1", 10, absent},
        {"page zero", "0", 10, absent},
        {"past the end", "11", 10, absent},
        {"two dashes", "1-2-3", 10, absent},
        {"a word", "a", 10, absent},
        {"a fraction", "1.5", 10, absent},
        {"empty text", "", 10, absent},
        {"only separators", ",; ,", 10, absent},
        {"no pages", "1", 0, absent},
        {"tab is no separator", "1\t2", 10, absent},
        {"beyond 64 bits", "99999999999999999999", 10, absent},
        {"one bad piece spoils all", "1, x", 10, absent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Traced for "5,1-3;2": 5 gives index 4, 1-3 gives 0, 1 and 2, and the final 2 is index 1
        // again and is dropped, which leaves 4, 0, 1, 2.
        EXPECT_EQ(PageRanges::parse(c.text, c.pageCount), c.expected);
    }
}

TEST(PageRanges, DescribesRunsInListOrder) {
    struct Case {
        const char* name;
        std::vector<int> indexes;
        std::string expected;
    };
    const Case cases[] = {
        {"runs and singles", {0, 1, 2, 4}, "1-3, 5"},
        {"first-named order", {4, 0, 1, 2}, "5, 1-3"},
        {"descending pages stay apart", {2, 1, 0}, "3, 2, 1"},
        {"repeats stay", {0, 0}, "1, 1"},
        {"empty", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A run grows only while an index is one more than the index before it. {0, 1, 2, 4}
        // breaks after 2 and gives "1-3, 5", while {2, 1, 0} and {0, 0} never step up by one and
        // stay single.
        EXPECT_EQ(PageRanges::describe(c.indexes), c.expected);
    }
}

}  // namespace
}  // namespace quarrix
