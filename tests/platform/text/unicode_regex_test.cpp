/*
 * Checks Regex through replacement, search and a pattern that doesn't compile, which throws from
 * the constructor. Text goes in and comes out as UTF-8.
 */
#include "platform/text/unicode_regex.h"

#include "platform/text/unicode_error.h"

#include <gtest/gtest.h>

namespace quarrix::text {
namespace {

TEST(UnicodeRegex, ReplacesEveryMatchWithGroups) {
    struct Case {
        const char* name;
        const char* pattern;
        const char* text;
        const char* replacement;
        const char* expected;
    };
    // In "(a)|(b)" each match sets one group and the other adds nothing, so "ab" gives "[a]" and
    // then "[b]".
    const Case cases[] = {
        {"group reference", "^(\\s*)[-*+]\\s+", "  - sub", "$1• ", "  • sub"},
        {"absent group is empty", "(a)|(b)", "ab", "[$1$2]", "[a][b]"},
        {"no match returns the text", "x", "abc", "y", "abc"},
        {"empty match at start", "^", "abc", ">", ">abc"},
        {"non-ASCII text around matches", "é+", "caféé ok é", "E", "cafE ok E"},
        {"escaped dollar is literal", "a", "a", "\\$1", "$1"},
        {"unicode white space is \\s", "\\s+", "a\u00A0\u2003b", " ", "a b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Regex(c.pattern).replaceAll(c.text, c.replacement), c.expected);
    }
}

TEST(UnicodeRegex, SearchReportsUtf8OffsetsAndGroups) {
    // The value is double-quoted, single-quoted or bare, and each form has its own group, so a
    // caller must look for the one that is set.
    const Regex pattern("HREF\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s>]+))", RegexCase::Insensitive);
    // The ü takes two bytes but one UTF-16 unit. Offsets counted in units would start one byte
    // early and cut out "'x.htm".
    const std::string tag = "a title=\"ü\" href='x.html'";
    const auto match = pattern.search(tag);
    ASSERT_TRUE(match);
    EXPECT_FALSE(match->groups[1]);
    ASSERT_TRUE(match->groups[2]);
    EXPECT_EQ(tag.substr(match->groups[2]->begin, match->groups[2]->end - match->groups[2]->begin), "x.html");
    EXPECT_FALSE(Regex("^b").search("ab"));
}

TEST(UnicodeRegex, BadPatternThrows) { EXPECT_THROW(Regex("(unclosed"), UnicodeError); }

}  // namespace
}  // namespace quarrix::text
