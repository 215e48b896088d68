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

// What a Markdown reader would take for markup or a tag (and then hide) is escaped in every run.
TEST(InlineMarkdown, TextThatLooksLikeMarkupIsEscaped) {
    struct Case {
        const char* name;
        StyledText text;
        const char* expected;
    };
    StyledRun link = plain("see [1]");
    link.link = "https://example.org/a b";
    const Case cases[] = {
        {"tags", {{plain("Put <mime-type> inside </mime-info>, a < b")}}, "Put \\<mime-type> inside \\</mime-info>, a < b"},
        {"brackets, backquotes and emphasis", {{plain("[x] `y` *z* _w_")}}, "\\[x] \\`y\\` \\*z\\* \\_w\\_"},
        {"heading marker at the start", {{plain("# Title")}}, "\\# Title"},
        {"quote marker", {{plain("> said")}}, "\\> said"},
        {"bullet markers", {{plain("- a")}}, "\\- a"},
        {"plus marker", {{plain("+ a")}}, "\\+ a"},
        {"number marker", {{plain("1. a")}}, "1\\. a"},
        {"markers only count at a line's start", {{plain("a # b > c - d 1. e")}}, "a # b > c - d 1. e"},
        {"start of a line after a break", {{plain("a\u2028- b\u2028# c")}}, "a  \n\\- b  \n\\# c"},
        {"start of the text after blanks", {{plain("  "), plain("#"), bold(" x")}}, "\\# **x**"},
        {"link text and target", {{link}}, "[see \\[1\\]](<https://example.org/a b>)"},
        {"code span around a backquote", {{mono("a`b")}}, "``a`b``"},
        {"code lines each a span", {{mono("<?xml?>\u2028<!--x-->")}}, "`<?xml?>`  \n`<!--x-->`"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(whole(c.text), c.expected);
    }
}

TEST(InlineMarkdown, NoteMarks) {
    StyledRun mark = plain("\uFFFC");
    mark.note = 2;
    EXPECT_EQ(whole({{plain("text"), mark, plain(" more")}}), "text[^2] more");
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
