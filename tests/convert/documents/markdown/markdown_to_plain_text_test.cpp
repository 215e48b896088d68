/*
 * Checks how Markdown is turned into plain text, through toPlainText for whole documents and
 * inlineMarkdownText for a single run of inline markup. Most tests walk a table of inputs and
 * compare the whole result with the expected string, so spacing and the final newline count too.
 * The table examples instead compare toPlainText with what a rendering of the same Markdown shows,
 * after both have been brought to one form. The last two tests feed very long inputs; they read no
 * clock, so a slow reader shows up as a long run and not as a failed check.
 */
#include "convert/documents/markdown/markdown_to_plain_text.h"

#include "convert/documents/markdown/inline_markdown_reader.h"
#include "support/rendered_markdown.h"

#include <gtest/gtest.h>

namespace quarrix::MarkdownOps {
namespace {

// One input with its exact output. The members are bare pointers, which suits string literals;
// text built at run time would have to outlive the table, which is why the long documents further
// down use a struct that owns its strings.
struct Case {
    const char* name;
    const char* markdown;
    const char* expected;
};

TEST(MarkdownToPlainText, BlockRules) {
    // Links read as their text followed by the target in parentheses, but a target that starts
    // with # is left out. Runs of blank lines shrink to one, even inside a fence, and those at
    // either end go, so input of nothing but blanks gives an empty string without a newline. In
    // the quoted fence only the quote's own marker and one space are cut: ">  > y" keeps " > y".
    const Case cases[] = {
        {"heading", "# Title", "Title\n"},
        {"closed heading", "## Title ##", "Title\n"},
        {"quote with emphasis", "> quoted **text**", "quoted text\n"},
        {"tasks and bullets", "- [x] done\n- [ ] todo\n* item\n  - sub", "☑ done\n☐ todo\n• item\n  • sub\n"},
        {"link with title", "See [the site](docs/page.html \"Docs\")", "See the site (docs/page.html)\n"},
        {"image", "![Logo](logo.png)", "Logo\n"},
        {"automatic link", "<https://example.com/a>", "https://example.com/a\n"},
        {"html tags removed", "a <span class=x>b</span>", "a b\n"},
        {"table", "| A | B |\n|---|---|\n| 1 | 2 |", "A\tB\n1\t2\n"},
        {"rules become blank lines", "a\n---\nb\n* * *\nc", "a\n\nb\n\nc\n"},
        {"delimiter with a pipe disappears", "a\n-----|-----\nb", "a\nb\n"},
        {"fenced code verbatim", "before\n```example\n  **kept** <b>\n```\nafter", "before\n  **kept** <b>\nafter\n"},
        {"tilde fence", "~~~\n# not a heading\n~~~", "# not a heading\n"},
        {"unclosed fence keeps the rest", "```\n# a\n\n\n\n*b*", "# a\n\n*b*\n"},
        {"code span and escapes", "Use `code` and \\*stars\\*", "Use code and *stars*\n"},
        {"blank lines shrink", "\n\na\n\n\n\nb\n\n", "a\n\nb\n"},
        {"only blank lines", "\n \n\t\n", ""},
        {"carriage returns", "a\r\n\r\nb\rc", "a\n\nb\nc\n"},
        {"numbered items stay", "1. first", "1. first\n"},
        {"code lines keep every line-start marker", "```\n>>> x = 1\n> quoted?\n# not a heading\n* star\n1. one\n| a | b |\n```",
         ">>> x = 1\n> quoted?\n# not a heading\n* star\n1. one\n| a | b |\n"},
        {"code in a quote loses only the quote's markers", "> ```\n> >>> x\n>  > y\n> ```", ">>> x\n > y\n"},
        {"link into the page reads as its text", "See [ArgumentParser](#argparse.ArgumentParser).", "See ArgumentParser.\n"},
        {"tag over two lines goes whole", "<table class=\"t\"\ndata-border=\"1\">\n<tr><td>cell</td></tr>\n</table>", "cell\n"},
    };
    for (const auto& c : cases) {
        // The trace adds the case name to a failure. EXPECT_EQ does not stop the loop, so one run
        // can report several broken cases, and without the name they would be hard to tell apart.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(toPlainText(c.markdown), c.expected);
    }
}

// The table examples of the GitHub Flavored Markdown spec: the plain text keeps what cmark-gfm
// shows, cell by cell (our tabs read as the rendering's cell borders).
TEST(MarkdownToPlainText, GfmTablesShowWhatARendererShows) {
    const std::pair<const char*, const char*> examples[] = {
        {"198 table", "| foo | bar |\n| --- | --- |\n| baz | bim |\n"},
        {"199 delimiter without outer pipes", "| abc | defghi |\n:-: | -----------:\nbar | baz\n"},
        {"200 escaped pipes", "| f\\|oo  |\n| ------ |\n| b `\\|` az |\n| b **\\|** im |\n"},
        {"201 a quote ends the table", "| abc | def |\n| --- | --- |\n| bar | baz |\n> bar\n"},
        {"202 a blank line ends the table", "| abc | def |\n| --- | --- |\n| bar | baz |\nbar\n\nbar\n"},
        {"204 rows padded and cut", "| abc | def |\n| --- | --- |\n| bar |\n| bar | baz | boo |\n"},
        {"205 header only", "| abc | def |\n| --- | --- |\n"},
        {"table after a paragraph, heading after the table", "para\na | b\n-|-\n1 | 2\n# h\n"},
    };
    // Brings both sides to one form, a line per row with " | " between cells. Trailing spaces and
    // blank lines are dropped on both sides, so this comparison says nothing about the spacing
    // between blocks.
    const auto lines = [](const std::string& text, bool isRendering) {
        std::string out;
        std::size_t start = 0;
        while (start < text.size()) {
            auto end = text.find('\n', start);
            // A last line without a newline runs to the end of the text; start then lands one past
            // the size, which ends the loop.
            if (end == std::string::npos) end = text.size();
            std::string line = text.substr(start, end - start);
            start = end + 1;
            if (isRendering) {
                // A line that only announces a quote has no counterpart in the plain text, so it
                // is skipped before the label is cut.
                if (line == "quote:") continue;
                // Cuts the label up to and including the first ": ", so a later colon in the
                // content survives. Rendered lines that reach this point have to carry such a
                // label.
                line = line.substr(line.find(": ") + 2);
            } else {
                // Searching again from the start terminates because the replacement holds no tab.
                // A row "bar\t" becomes "bar | " here and "bar |" once the trailing space is
                // popped, so an empty last cell still leaves its border.
                for (auto tab = line.find('\t'); tab != std::string::npos; tab = line.find('\t')) line.replace(tab, 1, " | ");
            }
            while (!line.empty() && line.back() == ' ') line.pop_back();
            if (!line.empty()) out += line + "\n";
        }
        return out;
    };
    for (const auto& [name, markdown] : examples) {
        SCOPED_TRACE(name);
        const std::string plain = toPlainText(markdown);
        // The comparison prints only the normalised lines, so the untouched plain text goes into
        // the trace to show where tabs and blank lines really were.
        SCOPED_TRACE(plain);
        EXPECT_EQ(lines(plain, false), lines(testing::renderedBlocks(markdown), true));
    }
    // Needs an exact comparison: after normalising, the single cell "b | im" and two cells "b" and
    // "im" parted by a tab look the same. Here the escaped pipe must stay a character of its cell,
    // with no tab in the output.
    EXPECT_EQ(toPlainText("| f\\|oo  |\n| ------ |\n| b **\\|** im |\n"), "f|oo\nb | im\n");
    // Example 203 is no table, yet lines that open with a pipe still lose their pipes, and a
    // delimiter line goes, as for any line that looks like a table row.
    EXPECT_EQ(toPlainText("| abc | def |\n| --- |\n| bar |\n"), "abc\tdef\nbar\n");
}

// Markdown read as a Markdown reader reads it: blocks first, then each paragraph's inline
// markup, so no visible word is lost and no markup is left.
TEST(MarkdownToPlainText, ReadsBlocksLikeMarkdown) {
    // Definitions count wherever they stand, their labels match regardless of case, and their
    // lines vanish from the output. Where brackets nest, an inner link wins: in "[foo
    // [bar](/u)][ref]" the inner part becomes "bar (/u)", the outer brackets stay as text, and
    // "[ref]" is then read alone as "ref (/r)". Without a definition for "[bar]", the outer
    // brackets form the link instead.
    const Case cases[] = {
        {"automatic links of any scheme", "<me@example.com> <ftp://x.org/f> <m:abc>", "me@example.com ftp://x.org/f <m:abc>\n"},
        {"escaped angle brackets are text", "a \\<b\\> c and a < b > c", "a <b> c and a < b > c\n"},
        {"only real tags go", "<span class=\"x\">a</span><!-- note --> <3 <a h*#ref=\"hi\">", "a <3 <a h*#ref=\"hi\">\n"},
        {"reference links", "See [the docs][Docs] and [docs].\n\n[docs]: /d \"T\"", "See the docs (/d) and docs (/d).\n"},
        {"reference image", "![a cat][cat]\n\n[cat]: c.png", "a cat\n"},
        {"definition after a heading", "# Title\n[x]: /u\n[x]", "Title\nx (/u)\n"},
        {"a failed inline link leaves a shortcut reference", "[foo](not a link) [foo](</u> \"t\")\n\n[foo]: /url1",
         "foo (/url1)(not a link) foo (/u)\n"},
        {"definitions over several lines", "[Foo\n  bar]: /url\n[\nbaz\n]: /b '\ntitle\nline\n'\n\n[A][Foo bar] [baz]",
         "A (/url) baz (/b)\n"},
        {"a title spoilt on the target's line spoils the definition", "[x]: /u \"t\" junk\n\n[x]", "[x]: /u \"t\" junk\n\n[x]\n"},
        {"a label followed by a label is no shortcut", "[foo][bar][baz]\n\n[baz]: /url1\n[foo]: /url2", "[foo]bar (/url1)\n"},
        {"links do not nest", "[link [foo [bar]]][ref] [foo [bar](/u)][ref]\n\n[ref]: /r",
         "link [foo [bar]] (/r) [foo bar (/u)]ref (/r)\n"},
        {"code spans come before links and tags", "`<a href=\"`\">`\n\n[foo`][ref]`\n\n[ref]: /r",
         "<a href=\"\">`\n\n[foo][ref]\n"},
        {"automatic links come before links and emphasis", "[foo<https://e.com/?q=][ref]> __a<https://x.y/?q=__>\n\n[ref]: /r",
         "[foohttps://e.com/?q=][ref] __ahttps://x.y/?q=__\n"},
        {"emphasis cannot close inside a link", "_foo [bar_](/url)", "_foo bar_ (/url)\n"},
        {"an unclosed target in angle brackets is no link", "[a](<b)c [a](<b>c)", "[a](<b)c [a](c)\n"},
        {"unknown reference stays", "[a][nothing]", "[a][nothing]\n"},
        {"setext underlines", "Title\n=====\ntext\n\nSub\n---", "Title\n\ntext\n\nSub\n"},
        {"markers across a line break", "*a\nb* and **c\nd**", "a\nb and c\nd\n"},
        {"backslash line break", "a\\\nb", "a\nb\n"},
        {"headings and quotes inside quotes", "> # Head\n> > deep\n>>> deeper", "Head\ndeep\ndeeper\n"},
        {"fence inside a list item", "- ```\n  *x*\n  ```\n- y", "*x*\n• y\n"},
        {"fence inside a quote", "> ~~~\n> a *b*\n> ~~~", "a *b*\n"},
        {"a fence closes only with its own kind", "```\n``` aaa\n~~~\n```", "``` aaa\n~~~\n"},
        {"indented code is verbatim", "text\n\n    *code* <b>\n\n  - item", "text\n\n*code* <b>\n\n  • item\n"},
        {"named references", "&eacute; &frac12; &NotEqualTilde;", "é ½ ≂̸\n"},
        {"empty headings", "#\n### ###\nx", "x\n"},
        {"heading inside a list item", "- # Foo\n- > bar", "• Foo\n• bar\n"},
        {"an empty item cannot interrupt a paragraph", "foo\n*", "foo\n*\n"},
        {"rule inside a list item", "- a\n- * * *", "• a\n•\n"},
        {"link parts across lines", "[link](   /uri\n  \"title\"  ) and [a](\n<b> \"t\")", "link (/uri) and a (b)\n"},
        {"HTML blocks are HTML", "<div>\n*x* &amp; <b>y</b>\n</div>\n\n*z*", "*x* & y\n\nz\n"},
        {"raw text elements run to their end", "<textarea>\n\n_a_\n\n</textarea>", "_a_\n"},
        {"target in angle brackets", "[link](<my file>) [b](<>)", "link (my file) b\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(toPlainText(c.markdown), c.expected);
    }
}

// Works below the block level, so no newline is added and white space at both ends is kept, unlike
// in the results of toPlainText.
TEST(MarkdownToPlainText, InlineReading) {
    // Runs of markers pair up by length. In "***a**" the closing two use up two of the three
    // openers, leaving one star. In "*a**b*" the middle run could both open and close, and 1 + 2
    // is a multiple of three, so it may not pair with the first star; it stays as text while the
    // outer stars match.
    const Case cases[] = {
        {"emphasis", "*a* _b_ **c** __d__ ***e***", "a b c d e"},
        {"strikethrough", "~~gone~~ ~x~", "gone x"},
        {"intraword underscores stay", "snake_case_name", "snake_case_name"},
        {"intraword stars are emphasis", "a*b*c", "abc"},
        {"lone stars stay", "2 * 3 * 4", "2 * 3 * 4"},
        {"unmatched opener stays", "**open", "**open"},
        {"uneven runs", "***a**", "*a"},
        {"rule of three", "*a**b*", "a**b"},
        {"code span keeps markup", "`*a*` `` ` ``", "*a* `"},
        {"unclosed code span is literal", "``a`", "``a`"},
        {"escapes", "\\_\\\\\\a", "_\\\\a"},
        {"link text kept", "[a *b*](<x\\_y> 'T')", "a b (x_y)"},
        {"brackets without a link stay", "[a] [b](c", "[a] [b](c"},
        {"image inside a link", "[![alt](i.png)](t)", "alt (t)"},
        {"entities", "&amp; &copy; &#65; &bogus;", "& \u00A9 A &bogus;"},
        {"white space preserved", "  two  spaces  ", "  two  spaces  "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(inlineMarkdownText(c.markdown), c.expected);
    }
}

// Shapes that make a naive inline reader quadratic; each must finish at once with its text.
TEST(MarkdownToPlainText, LongLinesStayLinear) {
    const auto repeated = [](std::string_view piece, int count) {
        std::string text;
        for (int i = 0; i < count; ++i) text += piece;
        return text;
    };
    const int n = 20'000;
    // Mixes unmatched brackets, emphasis markers and backquotes, nine characters a piece and
    // 180,000 in all. Only a non-empty result is asked for; the point is that the call returns.
    EXPECT_FALSE(inlineMarkdownText(repeated("a* ]]_[ `", n)).empty());
    // The input has 7n characters. Each closing star cancels one star of a double opener, so 2n
    // markers go and 5n characters remain, 100,000 here.
    EXPECT_EQ(inlineMarkdownText(repeated("**a ", n) + repeated("a* ", n)).size(), std::size_t(n) * 5);
    // Again 7n characters in, with n underscores opening and n closing. The stars find no opener
    // and stay, so 5n remain; a reader that searched back over all openers for each star would be
    // slow here.
    EXPECT_EQ(inlineMarkdownText(repeated("_a* ", n) + repeated("a_ ", n)).size(), std::size_t(n) * 5);
    EXPECT_EQ(inlineMarkdownText(repeated("[a](b", n)), repeated("[a](b", n));
    std::string backquotes;
    // Runs of 1 to 999 backquotes, each length used once. A code span needs a closing run of equal
    // length, so none ever closes and the text of about half a million characters must come back
    // unchanged.
    for (int length = 1; length < 1000; ++length) backquotes += std::string(std::size_t(length), '`') + "a";
    EXPECT_EQ(inlineMarkdownText(backquotes), backquotes);
}

// Whole documents of shapes that took minutes while the line rules were regular expressions:
// each megabyte must come through at once, with the text the rules give it.
TEST(MarkdownToPlainText, HostileDocumentsStayLinear) {
    const auto repeated = [](std::string_view piece, std::size_t count) {
        std::string text;
        for (std::size_t i = 0; i < count; ++i) text += piece;
        return text;
    };
    std::string nestedList;
    std::string nestedExpected;
    // Two spaces a level match the width of "- ", which makes each item a child of the one above.
    // The expected text keeps that indent and changes only the marker.
    for (std::size_t depth = 0; depth < 1000; ++depth) {
        nestedList += std::string(2 * depth, ' ') + "- item\n";
        nestedExpected += std::string(2 * depth, ' ') + "• item\n";
    }
    // Guards the test's own input: the indents add up to 999,000 bytes and the thousand items to
    // 7,000, so 1,006,000 in all. Too small a document would prove little, so the test stops here.
    ASSERT_GT(nestedList.size(), 1'000'000u);
    EXPECT_EQ(toPlainText(nestedList), nestedExpected.substr(0));

    // No target is ever closed, so nothing becomes a link and the brackets come back as they are,
    // plus the final newline.
    const std::string brackets = repeated("[", 100'000) + "x" + repeated("](", 100'000);
    EXPECT_EQ(toPlainText(brackets), brackets + "\n");

    // Owns its strings because the inputs are built at run time. Near misses must stay text:
    // hashes followed by "b" do not close a heading, and "&amp" without its semicolon is no
    // reference. A lone delimiter row or rule leaves nothing at all.
    const struct {
        const char* name;
        std::string markdown;
        std::string expected;
    } cases[] = {
        {"deep indent is code", std::string(1'000'000, ' ') + "- [x] done", "- [x] done\n"},
        {"open links", repeated("[a](b", 200'000), repeated("[a](b", 200'000) + "\n"},
        {"open images", repeated("![a](", 200'000), repeated("![a](", 200'000) + "\n"},
        {"open tags", repeated("<http://", 200'000), repeated("<http://", 200'000) + "\n"},
        {"blanks before closing hashes", "# a" + std::string(1'000'000, ' ') + "## b", "a" + std::string(1'000'000, ' ') + "## b\n"},
        {"long delimiter row", "|" + std::string(1'000'000, '-') + "|", ""},
        {"long rule", repeated("- ", 500'000) + "-", ""},
        {"ampersands", repeated("&amp", 300'000), repeated("&amp", 300'000) + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(toPlainText(c.markdown), c.expected);
    }
}

}  // namespace
}  // namespace quarrix::MarkdownOps
