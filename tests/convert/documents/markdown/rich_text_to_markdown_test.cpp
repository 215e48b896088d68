/*
 * Checks how fromStyledText() turns styled runs into Markdown, with no file format involved. Runs
 * are put together by hand with run(), and a newline in the text ends a paragraph. Shared
 * ParagraphStyle objects attach list markers, code, heading levels or table cells to them. The
 * tests then compare the complete output for headings, lists, tables, nested tables and footnotes,
 * so spacing and escaping are checked as well.
 */
#include "convert/documents/markdown/rich_text_to_markdown.h"

#include <gtest/gtest.h>

namespace quarrix::MarkdownOps {
namespace {

// Table, row and column count from zero. Paragraphs given the same three numbers belong to one
// cell even though each call makes a style object of its own.
std::shared_ptr<const ParagraphStyle> inCell(std::size_t table, std::size_t row, std::size_t column) {
    auto style = std::make_shared<ParagraphStyle>();
    style->cell = ParagraphStyle::Cell{table, row, column};
    return style;
}

// A null paragraph style stands for plain text outside lists and tables, so structure must then
// come from the size and the text.
StyledRun run(std::string text, double size = 12, std::shared_ptr<const ParagraphStyle> paragraph = nullptr) {
    StyledRun made{std::move(text), FontTraits{size, false, false, false}};
    made.paragraph = std::move(paragraph);
    return made;
}

TEST(RichTextToMarkdown, ParagraphsByMarkerSizeAndText) {
    // Heading size but 210 characters long, which is too much for a heading: it has to come out as
    // an ordinary paragraph.
    const std::string longText(210, 'x');
    const std::string body(400, 'b');  // sets the body size
    // The 400 characters at 12 points outweigh the 210 at 24, so 12 is the body size and 24, 17
    // and 14 become levels 1 to 3. "2) Point" is taken as a list item, "b) Point" stays text
    // because no list style backs it, and the paragraph of spaces vanishes.
    const StyledText text{{run("Title\n", 24), run("Section\n", 17), run("Minor\n", 14), run(longText + "\n", 24),
                           run("• Point\n"), run("2) Point\n"), run("b) Point\n"), run("# not a heading\n"),
                           run("   \n"), run(body + "\n")}};
    EXPECT_EQ(fromStyledText(text),
              "# Title\n\n## Section\n\n### Minor\n\n" + longText +
                  "\n\n- Point\n\n1. Point\n\nb) Point\n\n\\# not a heading\n\n" +
                  body + "\n");
}

TEST(RichTextToMarkdown, TextListsGiveLevelsAndOrder) {
    // The number of marker formats is the depth of the item and the last one decides its kind: two
    // formats ending in a disc give a bullet at the second level, indented by three spaces to sit
    // under "1. ".
    auto outer = std::make_shared<ParagraphStyle>();
    outer->listMarkerFormats = {"{decimal}"};
    auto inner = std::make_shared<ParagraphStyle>();
    inner->listMarkerFormats = {"{decimal}", "{disc}"};
    auto lettered = std::make_shared<ParagraphStyle>();
    lettered->listMarkerFormats = {"{lower-alpha}"};
    // Markers typed in the text, "• " and "a) ", are dropped because the style already makes these
    // paragraphs list items. Without a list style, as in the test above, "b) " is kept.
    const StyledText text{{run("one\n", 12, outer), run("• sub\n", 12, inner), run("two\n", 12, outer),
                           run("a) letter\n", 12, lettered)}};
    EXPECT_EQ(fromStyledText(text), "1. one\n   - sub\n1. two\n1. letter\n");
}

TEST(RichTextToMarkdown, TablesEndAtOtherParagraphsAndTellTablesApart) {
    // The empty paragraph after B does not split table 0, since its next row follows. Tables 0 and
    // 1 touch and are told apart by their number alone. Missing cells come out blank, and the
    // single cell of table 2 becomes plain text. The literal before "break" is split because b is
    // a hex digit and would otherwise be read as part of the \xA8 escape.
    const StyledText text{{run("A\n", 12, inCell(0, 0, 0)), run("B\n", 12, inCell(0, 0, 1)), run("\n"),
                           run("a|b\n", 12, inCell(0, 1, 0)), run("more\n", 12, inCell(0, 1, 0)),
                           run("C\n", 12, inCell(1, 0, 0)), run("line\xE2\x80\xA8" "break\n", 12, inCell(1, 1, 0)),
                           run("x\n", 12, inCell(1, 2, 1)), run(" \n"), run("D\n", 12, inCell(2, 0, 0))}};
    EXPECT_EQ(fromStyledText(text),
              "| A | B |\n| --- | --- |\n| a\\|b more |  |\n\n"
              "| C |  |\n| --- | --- |\n| line break |  |\n|  | x |\n\n"
              "D\n");
}

// A table inside a cell makes the table around it one that lays out the page: its cells are read
// in order, and the table inside becomes a table of its own.
TEST(RichTextToMarkdown, TablesInCellsLayOutThePage) {
    // Places a paragraph in table 1, which sits inside row 1 of table 0 at the given column.
    const auto nested = [](std::size_t column, std::size_t innerRow, std::size_t innerColumn) {
        auto style = std::make_shared<ParagraphStyle>();
        style->cell = ParagraphStyle::Cell{0, 1, column, ParagraphStyle::Cell::Nested{1, innerRow, innerColumn}};
        return style;
    };
    // "North" and "latitude" share inner cell (0, 1) and are joined by a space. "Before" and
    // "After" lie in the same outer cell as the inner table, and have to stay on their own sides
    // of it.
    const StyledText text{{run("Tag\n", 12, inCell(0, 0, 0)), run("Values\n", 12, inCell(0, 0, 1)),
                           run("GPS\n", 12, inCell(0, 1, 0)), run("Before\n", 12, inCell(0, 1, 1)),
                           run("0\n", 12, nested(1, 0, 0)), run("North\n", 12, nested(1, 0, 1)),
                           run("latitude\n", 12, nested(1, 0, 1)), run("1\n", 12, nested(1, 1, 0)),
                           run("South\n", 12, nested(1, 1, 1)), run("After\n", 12, inCell(0, 1, 1))}};
    EXPECT_EQ(fromStyledText(text), "Tag\n\nValues\n\nGPS\n\nBefore\n\n| 0 | North latitude |\n| --- | --- |\n| 1 | South |\n\nAfter\n");
}

// A data table keeps its rows whatever its cells hold: list items and code are lines of the cell;
// only a heading in a cell makes the table one that lays out the page.
TEST(RichTextToMarkdown, CellsHoldListItemsAndCode) {
    const auto cell = [](std::size_t row, std::size_t column, std::vector<std::string> list, bool isCode, int heading = 0) {
        auto style = std::make_shared<ParagraphStyle>();
        style->cell = ParagraphStyle::Cell{0, row, column};
        style->listMarkerFormats = std::move(list);
        style->isCode = isCode;
        style->headerLevel = heading;
        return style;
    };
    // Inside a cell the lines are parted by <br>, and list markers are written out and counted, so
    // the decimal items read 1. and 2. The U+2028 in the code splits it into two code spans, while
    // the plain paragraphs after it are joined by a space.
    const StyledText table{{run("Name\n", 12, cell(0, 0, {}, false)), run("Values\n", 12, cell(0, 1, {}, false)),
                            run("list\n", 12, cell(1, 0, {}, false)), run("Pick one:\n", 12, cell(1, 1, {}, false)),
                            run("x\n", 12, cell(1, 1, {"{disc}"}, false)), run("y\n", 12, cell(1, 1, {"{disc}"}, false)),
                            run("steps\n", 12, cell(2, 0, {}, false)), run("a\n", 12, cell(2, 1, {"{decimal}"}, false)),
                            run("b\n", 12, cell(2, 1, {"{decimal}"}, false)), run("code\n", 12, cell(3, 0, {}, false)),
                            run("int f();\xE2\x80\xA8return 0;\n", 12, cell(3, 1, {}, true)),
                            run("Plain\n", 12, cell(3, 1, {}, false)), run("more\n", 12, cell(3, 1, {}, false))}};
    EXPECT_EQ(fromStyledText(table), "| Name | Values |\n| --- | --- |\n| list | Pick one:<br>• x<br>• y |\n"
                                     "| steps | 1. a<br>2. b |\n| code | `int f();`<br>`return 0;`<br>Plain more |\n");
    // Heading level 2 in the first cell is what dissolves this table. The list item in its second
    // cell then becomes a real Markdown item.
    const StyledText layout{{run("Intro\n", 12, cell(0, 0, {}, false, 2)), run("Text\n", 12, cell(0, 1, {}, false)),
                             run("x\n", 12, cell(0, 1, {"{disc}"}, false))}};
    EXPECT_EQ(fromStyledText(layout), "## Intro\n\nText\n\n- x\n");
}

TEST(RichTextToMarkdown, NotesBecomeFootnotes) {
    // U+FFFC holds the place of the mark, and its note number replaces it in the output. Numbers
    // start at 1, so note 1 is the first entry of text.notes.
    StyledRun mark = run("\uFFFC");
    mark.note = 1;
    StyledRun headingMark = run("\uFFFC", 24);
    headingMark.note = 2;
    StyledText text{{run("Title", 24), headingMark, run("\n", 24), run("Body"), mark, run(" text.\n"),
                     run(std::string(200, 'b') + "\n")}};
    // The heading refers to note 2 before the body refers to note 1, yet the numbers are kept and
    // the notes are listed in their own order. A note's second paragraph is indented by four
    // spaces to remain part of it.
    text.notes = {StyledText{{run("First *note*.\nIts second paragraph.\n")}}, StyledText{{run("On the title.")}}};
    EXPECT_EQ(fromStyledText(text), "# Title[^2]\n\nBody[^1] text.\n\n" + std::string(200, 'b') +
                                        "\n\n[^1]: First \\*note\\*.\n\n    Its second paragraph.\n\n[^2]: On the title.\n");
}

}  // namespace
}  // namespace quarrix::MarkdownOps
