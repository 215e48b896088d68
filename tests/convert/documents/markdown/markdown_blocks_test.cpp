#include "convert/documents/markdown/markdown_blocks.h"

#include "convert/documents/markdown/list_markers.h"

#include <gtest/gtest.h>

namespace quarrix::MarkdownOps {
namespace {

TEST(MarkdownBlocks, AssembleSeparatesBlocks) {
    struct Case {
        const char* name;
        std::vector<Block> blocks;
        const char* expected;
    };
    const Case cases[] = {
        {"nothing", {}, ""},
        {"heading and paragraph", {Heading{2, "Title"}, Paragraph{"Text"}}, "## Title\n\nText\n"},
        {"items of one list on single lines", {Item{0, false, "a"}, Item{1, false, "b"}}, "- a\n  - b\n"},
        {"numbered items all carry 1 and indent by three", {Item{0, true, "a"}, Item{1, true, "b"}}, "1. a\n   1. b\n"},
        {"numbered then bullet at one level", {Item{0, true, "a"}, Item{0, false, "b"}}, "1. a\n\n- b\n"},
        {"bullet under a numbered item indented by its marker", {Item{0, true, "a"}, Item{1, false, "b"}}, "1. a\n   - b\n"},
        {"numbered under a bullet", {Item{0, false, "a"}, Item{1, true, "b"}, Item{2, false, "c"}}, "- a\n  1. b\n     - c\n"},
        {"a skipped level takes the item's width", {Item{0, true, "a"}, Item{2, false, "b"}, Item{0, false, "c"}}, "1. a\n     - b\n- c\n"},
        {"raw table kept", {Paragraph{"p"}, Raw{"| a |\n| --- |"}}, "p\n\n| a |\n| --- |\n"},
        {"heading text escaped", {Heading{1, "The <head> *element* #"}}, "# The \\<head> \\*element\\* \\#\n"},
        {"heading note marks follow the text", {Heading{2, "Notes", "[^1]"}}, "## Notes[^1]\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(assemble(c.blocks), c.expected);
    }
}

TEST(MarkdownBlocks, PlainTextBecomesParagraphsAndBulletItems) {
    struct Case {
        const char* name;
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"empty", "", ""},
        {"bullets", "• first\n• second", "- first\n- second\n"},
        {"line after an item starts a paragraph", "Intro\n• item\nmore", "Intro\n\n- item\n\nmore\n"},
        {"lines of one paragraph stay apart", "a\nb", "a\nb\n"},
        {"blank line splits paragraphs", "a\n\nb", "a\n\nb\n"},
        {"carriage returns", "a\r\nb\rc", "a\nb\nc\n"},
        {"glyph without a blank is text", "-x\n– dash item", "-x\n\n- dash item\n"},
        {"numbers never open items", "1. first", "1\\. first\n"},
        {"text that looks like markup is escaped", "snake_case *x* <tag>\n# no heading\n> no quote\n• [x] <b>",
         "snake\\_case \\*x\\* \\<tag>\n\\# no heading\n\\> no quote\n\n- \\[x] \\<b>\n"},
        {"blanks trimmed", "  \t a  \n   ", "a\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(assemble(plainBlocks(c.text)), c.expected);
    }
}

TEST(ListMarkers, LengthInUtf16Units) {
    struct Case {
        const char* text;
        std::optional<std::size_t> expected;
    };
    const Case cases[] = {
        {"• item", 2},   {"  - item", 4}, {"(12) x", 5},   {"a) x", 3},   {"iv. x", 4},
        {"3\t\tx", 3},   {"1.x", std::nullopt}, {"word", std::nullopt}, {"1234. x", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(listMarkerLength(c.text), c.expected);
    }
}

}  // namespace
}  // namespace quarrix::MarkdownOps
