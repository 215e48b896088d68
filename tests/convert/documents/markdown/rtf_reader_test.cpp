/*
 * Checks the RTF reader together with the Markdown writer: rtfText() parses a document into styled
 * text and fromStyledText() writes it out, so the expected values are Markdown. fromRtf() puts a
 * common header in front of a body, while the tests of code pages and malformed input write whole
 * documents themselves. The last test also goes through markdown(), which turns a parse failure
 * into a ToolError and accepts an .rtfd folder.
 */
#include "convert/documents/markdown/rtf_reader.h"

#include "catalog/tool_error.h"
#include "convert/documents/markdown/markdown_ops.h"
#include "convert/documents/markdown/rich_text_to_markdown.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

namespace quarrix::MarkdownOps {
namespace {

using testing::TempFolder;

// The generator and the title in the header must not reach the output, so each test built on this
// also checks that they are skipped. List tables go in through the second argument, ahead of the
// body. \fs counts half points, so \fs24 is a 12-point body.
std::string fromRtf(const std::string& body, const std::string& header = "") {
    return fromStyledText(rtfText(R"({\rtf1\ansi\ansicpg1252\deff0{\fonttbl{\f0\fswiss Helvetica;}{\f1\fmodern Courier New;}})"
                                  R"({\colortbl;\red255\green0\blue0;}{\*\generator Test;}{\info{\title Not text}})" +
                                  header + "\\fs24 " + body + "}"));
}

TEST(RtfReader, ParagraphsHeadingsAndInlineStyles) {
    EXPECT_EQ(fromRtf(R"({\pard\fs48 Big title\par}{\pard\outlinelevel1 Outlined\par})"
                      R"({\pard # hash, {\b bold}, {\i italic}, \b\i both\b0\i0 , {\strike gone}, {\f1 mono}\par})"
                      R"({\pard caf\'e9 \u8364? \uc2\u8212**|\uc1\u-10179?\u-8704? na\~ve\line next\par})"
                      R"({\pard {\field{\*\fldinst {HYPERLINK "https://example.org/?a=1"}}{\fldrslt {\ul a link}}} done\par})"),
              "# Big title\n\n## Outlined\n\n\\# hash, **bold**, *italic*, ***both***, ~~gone~~, `mono`\n\n"
              "caf\u00E9 \u20AC \u2014|\U0001F600 na\u00A0ve  \nnext\n\n[a link](https://example.org/?a=1) done\n");
}

TEST(RtfReader, ListTablesOldNumberingAndMarkers) {
    // Three steps lead from a paragraph to its marker: \ls1 names an override, the override names
    // list 7, and \ilvl picks the level there, 0 for decimal and 1 for a bullet.
    const std::string lists =
        R"({\*\listtable{\list\listtemplateid1{\listlevel\levelnfc0{\leveltext\'02\'00.;}{\levelnumbers\'01;}})"
        R"({\listlevel\levelnfc23{\leveltext\'01\u8226 ?;}{\levelnumbers;}}\listid7}})"
        R"({\*\listoverridetable{\listoverride\listid7\listoverridecount0\ls1}})";
    // Covers \ls lists, the older \pn numbering and markers typed as text. The fallback text in
    // \listtext and \pntext is dropped for list items. The last paragraph is also a heading, so it
    // is no list item and keeps its "1.0" and tab as part of the title.
    EXPECT_EQ(fromRtf(R"({\listtext 1.\tab}\pard\ls1\ilvl0 first\par)"
                      R"(\pard\ls1\ilvl1{\listtext\pard\plain \u8226 ?\tab}nested\par)"
                      R"(\pard{\pntext\f0 \bullet\tab}{\*\pn\pnlvlblt\pnindent0{\pntxtb\'B7}}old bullet\par\pard)"
                      R"({\pntext 2.\tab}{\*\pn\pnlvlbody\pndec}old number\par\pard)"
                      R"(\u8226?\tab typed bullet\par 3) typed number\par)"
                      R"(\pard\ls1\ilvl0\outlinelevel0{\listtext 1.0\tab}Numbered heading\par)",
                      lists),
              "1. first\n   - nested\n- old bullet\n\n1. old number\n\n- typed bullet\n\n1. typed number\n\n"
              "# 1.0\tNumbered heading\n");
}

// Bytes are read in the code page of the font they are set in (its \fcharset or \cpg), else in
// the document's (\ansicpg).
TEST(RtfReader, CodePagesOfDocumentAndFonts) {
    const auto read = [](const std::string& header, const std::string& body) {
        return fromStyledText(rtfText("{\\rtf1\\ansi" + header + "{\\fonttbl{\\f0\\fswiss Arial;}"
                                      "{\\f1\\fnil\\fcharset204 Arial Cyr;}{\\f2\\fnil\\fcharset128 MS Mincho;}"
                                      "{\\f3\\fnil\\cpg1250 Arial CE;}}" + body + "}"));
    };
    // In the font with \fcharset128 two escapes make one character, and the second byte of 本 is
    // 7b, which alone would be a brace. Byte a3 is Ł in code page 1250 but a pound sign in 1252,
    // so a font's own code page has to win.
    EXPECT_EQ(read("\\ansicpg1252", "\\f0 caf\\'e9 {\\f1 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2} {\\f2 \\'93\\'fa\\'96\\'7b} {\\f3 \\'a3}\\par"),
              "café Привет 日本 Ł\n");
    EXPECT_EQ(read("\\ansicpg1251", "\\f0 \\'cf\\'f0\\'e8\\par"), "При\n");
}

TEST(RtfReader, TablesCellByCell) {
    // \trowd starts a row definition and the two \cellx entries give it two cells.
    const std::string row = R"(\trowd\cellx1000\cellx2000 )";
    // The \par inside a cell joins its paragraphs with a space, and a cell closed with nothing in
    // it stays blank. The empty paragraph outside the table ends it, so the next row starts
    // another table, whose one filled cell comes out as plain text.
    EXPECT_EQ(fromRtf(row + R"(\pard\intbl A\cell B\cell\row)" + row +
                      R"(\pard\intbl a|b\par more\cell \cell\row\pard\par)" + row + R"(\pard\intbl C\cell\row\pard after\par)"),
              "| A | B |\n| --- | --- |\n| a\\|b more |  |\n\nC\n\nafter\n");
}

TEST(RtfReader, NotesNestedTablesAndTagLikeText) {
    const std::string row = R"(\trowd\cellx1000\cellx2000 )";
    // A nested row is described after its cells, and \nestrow inside this group ends it.
    const std::string nestedRow = R"({\*\nesttableprops\trowd\cellx500\cellx1000\nestrow})";
    // Footnotes and endnotes (\ftnalt) share one count, and the \chftn marks leave no text behind.
    // \itap2 with \nestcell fills the inner table until \itap1\cell closes the outer cell around
    // it.
    EXPECT_EQ(fromRtf(R"(\pard Put <mime-type> in{\super\chftn}{\footnote\pard\plain{\super\chftn} See <b>.\par Second paragraph.})"
                      R"( here{\footnote\ftnalt\pard At the end.}\par)" +
                      row + R"(\pard\intbl Tag\cell Values\cell\row)" + row + R"(\pard\intbl GPS\cell)" +
                      R"(\pard\intbl\itap2 0\nestcell North\nestcell)" + nestedRow +
                      R"(\pard\intbl\itap2 1\nestcell South\nestcell)" + nestedRow + R"(\pard\intbl\itap1\cell\row\pard\par)"),
              "Put \\<mime-type> in[^1] here[^2]\n\n"
              "Tag\n\nValues\n\nGPS\n\n| 0 | North |\n| --- | --- |\n| 1 | South |\n\n"
              "[^1]: See \\<b>.\n\n    Second paragraph.\n\n[^2]: At the end.\n");
}

// Tables nested two deep, as word processors write a page laid out in tables: each level keeps
// its own rows, so the data table at the bottom comes out whole.
TEST(RtfReader, TablesNestedTwoDeep) {
    // One row ending for each depth: \itap3 for the data table and \itap2 for the table around it.
    const std::string deepRow = R"({\*\nesttableprops\trowd\itap3\cellx250\cellx500\nestrow})";
    const std::string menuRow = R"({\*\nesttableprops\trowd\itap2\cellx500\nestrow})";
    // The empty \itap2\nestcell closes the cell that holds the innermost table, so its row ends
    // only after the two deeper rows are complete.
    EXPECT_EQ(fromRtf(R"(\trowd\cellx1000\cellx2000 \pard\intbl\itap2 Menu\nestcell)" + menuRow +
                      R"(\pard\intbl\itap3 k\nestcell v\nestcell)" + deepRow +
                      R"(\pard\intbl\itap3 a\nestcell 1\nestcell)" + deepRow +
                      R"(\pard\intbl\itap2\nestcell)" + menuRow + R"(\pard\intbl\itap1\cell Content\cell\row\pard\par)"),
              "Menu\n\n| k | v |\n| --- | --- |\n| a | 1 |\n\nContent\n");
}

TEST(RtfReader, MalformedInput) {
    EXPECT_THROW((void)rtfText("plain text"), RtfFailure);
    EXPECT_THROW((void)rtfText(""), RtfFailure);
    // A hundred thousand open groups must end in RtfFailure and not exhaust the stack.
    EXPECT_THROW((void)rtfText("{\\rtf1 " + std::string(100'000, '{') + "deep"), RtfFailure);
    // Cut short anywhere, a document keeps what it read: the trailing control word, the
    // half-written \' escape and the open groups cost nothing.
    EXPECT_EQ(fromStyledText(rtfText("{\\rtf1 kept\\par {\\b cut\\'9")), "kept\n\n**cut**\n");
    EXPECT_EQ(fromStyledText(rtfText("{\\rtf1 no final par}")), "no final par\n");
    // The five bytes after \bin5 are picture data, so five of the six braces are skipped and the
    // sixth closes the \pict group. Counting them as group ends would close the document before
    // "x".
    EXPECT_EQ(fromStyledText(rtfText("{\\rtf1 {\\pict\\bin5 }}}}}} x\\par}")), "x\n");

    TempFolder folder;
    try {
        (void)markdown(folder.file("bad.rtf", "not rtf"), nullptr, {});
        ADD_FAILURE() << "no error";
    } catch (const ToolError& error) {
        EXPECT_EQ(error.kind(), ToolError::Kind::Unreadable);
        // The payload is the bare file name, without its folder.
        EXPECT_EQ(error.payload(), "bad.rtf");
    }
    // An .rtfd document is a folder whose text is in TXT.rtf, and the folder itself is what gets
    // passed to markdown().
    folder.file("Note.rtfd/TXT.rtf", "{\\rtf1 In a package\\par}");
    EXPECT_EQ(markdown(folder / "Note.rtfd", nullptr, {}), "In a package\n");
}

}  // namespace
}  // namespace quarrix::MarkdownOps
