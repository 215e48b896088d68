#include "convert/documents/markdown/styled_text.h"

#include <gtest/gtest.h>

namespace quarrix::MarkdownOps {
namespace {

StyledRun plain(std::string text) { return {std::move(text), FontTraits{}, {}, {}, {}, false}; }
StyledRun bold(std::string text) { return {std::move(text), FontTraits{12, true, false, false}, {}, {}, {}, false}; }
StyledRun boldItalic(std::string text) { return {std::move(text), FontTraits{12, true, true, false}, {}, {}, {}, false}; }
StyledRun mono(std::string text) { return {std::move(text), FontTraits{12, false, false, true}, {}, {}, {}, false}; }

std::string whole(const StyledText& text) { return inlineMarkdown(text, {0, 1000}); }

TEST(InlineMarkdown, StylesBecomeMarkers) {
    struct Case {
        const char* name;
        StyledText text;
        const char* expected;
    };
    StyledRun linkedBold = bold("text");
    linkedBold.link = "target";
    StyledRun struckItalic = {"gone", FontTraits{12, false, true, false}, 1, {}, {}, false};
    StyledRun colouredBold = bold("bo");
    colouredBold.colour = 0xFF0000;
    StyledRun noFontStrikeZero = {"x_y", std::nullopt, 0, {}, {}, true};
    const Case cases[] = {
        {"blanks stay outside markers", {{plain("a"), boldItalic(" word "), plain("b")}}, "a ***word*** b"},
        {"code is not escaped", {{mono("a*b")}}, "`a*b`"},
        {"bold link", {{linkedBold}}, "[**text**](target)"},
        {"plain text escaped", {{plain("snake_case")}}, "snake\\_case"},
        {"strike outside emphasis", {{struckItalic}}, "~~*gone*~~"},
        {"equal styles merge across ignored attributes", {{bold("bo"), colouredBold}}, "**bobo**"},
        {"strike 0 and no font are plain", {{noFontStrikeZero}}, "x\\_y"},
        {"attachments dropped, line separators break", {{plain("a\uFFFC\u2028b")}}, "a  \nb"},
        {"blank-only run written as is", {{plain("a"), bold("  "), plain("b")}}, "a  b"},
        {"result trimmed", {{plain("  a  ")}}, "a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(whole(c.text), c.expected);
    }
}

TEST(InlineMarkdown, RangeIsInUtf16Units) {
    const StyledText text{{plain("\U0001F600 "), bold("x"), plain(" tail")}};
    EXPECT_EQ(inlineMarkdown(text, {3, 1}), "**x**");  // the emoji takes two units
    EXPECT_EQ(inlineMarkdown(text, {0, 0}), "");
}

TEST(InlineMarkdown, BodyFontSizeIsTheLargestTally) {
    StyledRun small = plain("body text that is long");
    small.font->pointSize = 11.2;  // rounds to 11
    StyledRun large = plain("Title");
    large.font->pointSize = 18.25;  // rounds to 18.5
    EXPECT_DOUBLE_EQ(bodyFontSize(StyledText{{large, small}}), 11.0);
    EXPECT_DOUBLE_EQ(bodyFontSize(StyledText{{large}}), 18.5);
    EXPECT_DOUBLE_EQ(bodyFontSize(StyledText{{StyledRun{"no font", {}, {}, {}, {}, false}}}), 12.0);
}

}  // namespace
}  // namespace quarrix::MarkdownOps
