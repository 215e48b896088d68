/*
 * Converts HTML fragments to Markdown and compares the exact text, case by case, then feeds in
 * very large and badly nested input to check that the output stays in proportion. Where the layout
 * of the Markdown matters less than how it reads, the result is rendered again and its blocks are
 * compared instead. Most expectations follow from CommonMark and GFM rules: a marker, indent or
 * escape is there because a reader would otherwise see another structure. Changing one rule of the
 * converter therefore tends to touch cases in several tests.
 */
#include "convert/documents/markdown/html_to_markdown.h"

#include "convert/documents/markdown/html_entities.h"
#include "convert/documents/markdown/markdown_to_plain_text.h"
#include "support/rendered_markdown.h"

#include <gtest/gtest.h>

namespace quarrix::MarkdownOps {
namespace {

// The expected text is not always Markdown: the table test puts rendered blocks there, and the
// entity test decoded text.
struct Case {
    const char* name;
    std::string html;
    std::string expected;
};

TEST(HtmlToMarkdown, ElementRules) {
    // Output ends with one line break, or is empty when nothing visible is left, as for an image
    // without a source. A hard break is written as two blanks before the line end, so clean-up of
    // trailing blanks must spare them. A quote that is never closed counts as part of a bare
    // value, which then ends at the first blank.
    const Case cases[] = {
        {"bold in a paragraph", "<p>Hello <b>world</b></p>", "Hello **world**\n"},
        {"heading then paragraph", "<h2>Title</h2><p>Text</p>", "## Title\n\nText\n"},
        {"nested numbered list", "<ul><li>One</li><li>Two<ol><li>A</li></ol></li></ul>", "- One\n- Two\n   1. A\n"},
        {"link", "<a href='x.html'>Link</a>", "[Link](x.html)\n"},
        {"anchor without href", "<a name=top>Top</a>", "Top\n"},
        {"link target entities decoded", "<A HREF=\"a?b=1&amp;c=2\">q</A>", "[q](a?b=1&c=2)\n"},
        {"empty href links to the page itself", "<a href=\"\">x</a>", "[x]()\n"},
        {"first attribute match wins", "<a data-href=x href=y>q</a>", "[q](x)\n"},
        {"blanks around the equals sign", "<a HREF = 'x y'>q</a>", "[q](<x y>)\n"},
        {"unclosed quote starts a bare value", "<a href=\"x y>q</a>", "[q](\"x)\n"},
        {"image", "<img alt='Logo' src='logo.png'>", "![Logo](logo.png)\n"},
        {"image without alt", "<img src=a.png>", "![](a.png)\n"},
        {"image without src", "<img alt='Logo'>", ""},
        {"table", "<table><tr><th>A</th><th>B</th></tr><tr><td>1</td><td>2</td></tr></table>",
         "| A | B |\n| --- | --- |\n| 1 | 2 |\n"},
        {"paragraph inside a cell stays on the row", "<table><tr><td><p>a</p>b<br>c</td><td>d</td></tr></table>",
         "| a<br>b<br>c | d |\n| --- | --- |\n"},
        {"preformatted", "<pre>a  b\n  c</pre>", "```\na  b\n  c\n```\n"},
        {"code inside pre has no backquotes", "<pre><code>x</code></pre>", "```\nx\n```\n"},
        {"inline code is not escaped", "<p>Call <code>snake_case(*p)</code> now</p>", "Call `snake_case(*p)` now\n"},
        {"skipped elements", "<head><title>T</title><style>p{}</style></head><script>if (a) b();</script><svg><text>s</text></svg>ok",
         "ok\n"},
        {"self-closing svg skips until its end", "<svg/>hidden</svg>shown", "shown\n"},
        {"escaping", "a_b *c*", "a\\_b \\*c\\*\n"},
        {"white space collapses", "<p>a \n\t  b</p>\n\n   <p>  c</p>", "a b\n\nc\n"},
        {"hard line break", "a<br>b", "a  \nb\n"},
        {"hard breaks survive blank clean-up", "a <br/><br>b", "a  \n  \nb\n"},
        {"< before a blank is text", "a < b and c > d", "a < b and c > d\n"},
        {"< without any > is text", "a < b", "a < b\n"},
        {"comment", "a<!-- <b>x</b> -->b", "ab\n"},
        {"unterminated comment ends the text", "a<!-- b", "a\n"},
        {"emphasis and strike", "<em>a</em> <strong>b</strong> <del>c</del>", "*a* **b** ~~c~~\n"},
        {"rule", "a<hr>b", "a\n\n---\n\nb\n"},
        {"blockquote marks every line", "<blockquote>q<p>r</p></blockquote>", "> q\n>\n> r\n"},
        {"quote marker stays with its first block", "<blockquote><p>q</p></blockquote><blockquote><h2>T</h2></blockquote>",
         "> q\n\n> ## T\n"},
        {"quoted list", "<blockquote><ul><li>a</li></ul></blockquote>", "> - a\n"},
        {"divs break lines", "<div>a</div><div>b</div>", "a\nb\n"},
        {"unbalanced closing tags are harmless", "</ul></a></svg></pre>text", "text\n"},
        {"doctype and unknown tags", "<!DOCTYPE html><html><body><span>x</span></body></html>", "x\n"},
        {"nbsp is a plain space", "a&nbsp;&nbsp;b", "a b\n"},
        {"empty input", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fromHTML(c.html), c.expected);
    }
}

// Blocks inside list items and quotes stay inside them: continuation lines are indented under
// their item and every line of a quote carries its marker, blank lines included.
TEST(HtmlToMarkdown, ContainersHoldTheirBlocks) {
    // Continuation lines are indented by the width of the marker: three blanks under "1. ", four
    // under "10. ". A second list right after the first changes its marker from "-" to "*" or from
    // "1." to "1)", as Markdown would join them otherwise. The rule in an item is written with
    // asterisks, since "- ---" as a whole would be read as one rule. Lists starting at 1 repeat
    // "1.", while other starts count on.
    const Case cases[] = {
        {"item of paragraphs", "<ul><li><p>a</p><p>b</p></li><li><p>c</p></li></ul>", "- a\n\n  b\n\n- c\n"},
        {"code in a tight item", "<ol><li>x<pre><code>y\n</code></pre></li><li>z</li></ol>",
         "1. x\n   ```\n   y\n   ```\n1. z\n"},
        {"quote in an item", "<ul><li>a<blockquote><p>b</p></blockquote></li><li>c</li></ul>", "- a\n  > b\n- c\n"},
        {"empty item stays an item", "<ul><li>a</li><li></li></ul>", "- a\n-\n"},
        {"nested under a numbered item", "<ol><li>a<ul><li>b</li></ul></li></ol>", "1. a\n   - b\n"},
        {"nested under a wide marker", "<ol start=\"10\"><li>a<ul><li>b</li></ul></li></ol>", "10. a\n    - b\n"},
        {"start number counts on", "<ol start=\"9\"><li>a</li><li>b</li></ol>", "9. a\n10. b\n"},
        {"rule in an item", "<ul><li><hr></li></ul>", "- ***\n"},
        {"adjacent lists stay apart", "<ul><li>a</li></ul><ul><li>b</li></ul><ol><li>c</li></ol><ol><li>d</li></ol>",
         "- a\n\n* b\n\n1. c\n\n1) d\n"},
        {"quote of several blocks", "<blockquote><p>a</p><pre><code>b\n</code></pre><blockquote><p>c</p></blockquote></blockquote>",
         "> a\n>\n> ```\n> b\n> ```\n>\n> > c\n"},
        {"text after a quote starts a paragraph", "<blockquote>a</blockquote>b", "> a\n\nb\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fromHTML(c.html), c.expected);
    }
}

TEST(HtmlToMarkdown, CodeKeepsItsCharacters) {
    // The fence is one longer than the longest run of backquotes inside, so three inside give four
    // outside. A span that begins with a backquote is padded with a blank on both sides, of which
    // Markdown removes one each. A blank on one side only, as in " a", is kept by Markdown and
    // needs no padding.
    const Case cases[] = {
        {"fence longer than any run inside", "<pre><code>```\nx\n</code></pre>", "````\n```\nx\n````\n"},
        {"blank lines and trailing spaces kept", "<pre>a  \n\n\nb</pre>", "```\na  \n\n\nb\n```\n"},
        {"markup inside pre is only text", "<pre><a href=x>l</a> <em>*e*</em></pre>", "```\nl *e*\n```\n"},
        {"language named by the code element", "<pre><code class=\"language-cpp\">int a;\n</code></pre>",
         "```cpp\nint a;\n```\n"},
        {"backquote inside a span", "<code>a`b</code>", "``a`b``\n"},
        {"backquote at a span's edge", "<code>`a</code>", "`` `a ``\n"},
        {"blanks of a span kept", "<p><code> a</code> <code>b </code></p>", "` a` `b `\n"},
        {"unclosed span ends with its paragraph", "<p><code>a</p>b", "`a`\n\nb\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fromHTML(c.html), c.expected);
    }
}

// Text is escaped only where a Markdown reader would take it for markup.
TEST(HtmlToMarkdown, LiteralTextStaysLiteral) {
    // Escaping depends on the position: "1986." at the start of a line would open a list, while
    // "2." within a line cannot. An exclamation mark matters only directly before a link, which it
    // would turn into an image. "&copy;" would be decoded once more and is escaped, but "&bogus;"
    // names nothing and stays. The last reference shows that one name can stand for two code
    // points.
    const Case cases[] = {
        {"tag-like text", "<p>&lt;Buffer&gt; and a &lt; b</p>", "\\<Buffer> and a < b\n"},
        {"heading marker", "<p>## no</p>", "\\## no\n"},
        {"hash inside a line", "<p>C# and #1</p>", "C# and #1\n"},
        {"number and dot", "<p>1986. A year</p>", "1986\\. A year\n"},
        {"quote marker", "<p>&gt; no</p>", "\\> no\n"},
        {"bullet marker", "<p>- no</p><p>+ no</p>", "\\- no\n\n\\+ no\n"},
        {"brackets", "<p>[a](b) [c]</p>", "\\[a](b) \\[c]\n"},
        {"bang before a link", "Wow!<a href=x>y</a>", "Wow\\![y](x)\n"},
        {"reference that would decode", "&amp;copy; &amp;bogus;", "\\&copy; &bogus;\n"},
        {"line start after a break", "a<br># b", "a  \n\\# b\n"},
        {"ordinary punctuation", "<p>a + b = c - d, 2. Done!</p>", "a + b = c - d, 2. Done!\n"},
        {"pipe in a cell", "<table><tr><td>a|b</td><td>c</td></tr></table>", "| a\\|b | c |\n| --- | --- |\n"},
        {"quote in a cell stays on the row", "<table><tr><td><p>x</p><blockquote>q</blockquote></td><td>c</td></tr></table>",
         "| x<br>q | c |\n| --- | --- |\n"},
        {"closing hashes of a heading", "<h2>C #</h2>", "## C \\#\n"},
        {"named references decoded", "&eacute;&frac12;&NotEqualTilde;", "é½≂̸\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fromHTML(c.html), c.expected);
    }
}

// A "<" opens a tag only before a tag name, and a closing tag ends only an element it is in: text
// that merely looks like markup must not swallow what follows it.
TEST(HtmlToMarkdown, StrayMarkupIsText) {
    // The first case would lose its code if "< 2" were taken for a tag reaching to the next ">". A
    // closing tag is matched against the open elements: closing a numbered list inside a bullet
    // list does nothing when no numbered list is open, but when one is open further out, the lists
    // within it end too.
    const Case cases[] = {
        {"comparison before a closing pre", "<pre>if (a < 2) x;\nfor (i=0; i <= n; i++)\n</pre><p>after</p>",
         "```\nif (a < 2) x;\nfor (i=0; i <= n; i++)\n```\n\nafter\n"},
        {"< before a digit or sign", "<p>1 <2 and a <= b, <- arrow</p>", "1 <2 and a <= b, <- arrow\n"},
        {"</ before a non-letter", "<p>a </ b</p>", "a \\</ b\n"},
        {"closing cell outside any cell", "<p>a</td>b</th></p>", "ab\n"},
        {"closing list of another kind", "<ul><li>a</ol><li>b</li></ul>c", "- a\n- b\n\nc\n"},
        {"closing list ends the lists inside it", "<ol><li>a<ul><li>b</ol>c", "1. a\n   - b\n\nc\n"},
        {"closing heading outside a heading", "<p>a</h2>b</p>", "ab\n"},
        {"closing item outside a list", "a</li>b", "ab\n"},
        {"cells and rows without closing tags", "<table><tr><td>a<td>b<tr><td>1<td>2</table>",
         "| a | b |\n| --- | --- |\n| 1 | 2 |\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fromHTML(c.html), c.expected);
    }
}

// A cell is one line of a Markdown table: the paragraphs, list items and code lines it holds are
// parted by <br>, items marked, each line of code a code span.
TEST(HtmlToMarkdown, BlocksInCellsKeepTheirRow) {
    // A table cell holds only inline Markdown, so items are marked with a bullet character or a
    // number as text. Code keeps its leading blanks and drops its empty last line. The pipe is
    // escaped even in a code span, because GFM splits a row into cells before it looks at spans.
    const Case cases[] = {
        {"paragraphs", "<table><tr><td><p>x</p></td><td><div>y</div><br></td></tr></table>", "| x | y |\n| --- | --- |\n"},
        {"paragraph and code",
         "<table><tr><td>level</td><td><p>How deep.</p><pre>x = 1\n  y | 2\n\n</pre></td></tr></table>",
         "| level | How deep.<br>`x = 1`<br>`  y \\| 2` |\n| --- | --- |\n"},
        {"lists", "<table><tr><td><ul><li>a</li><li><b>b</b></li></ul></td><td><ol start=3><li>c</li><li>d</li></ol></td></tr></table>",
         "| • a<br>• **b** | 3. c<br>4. d |\n| --- | --- |\n"},
        {"code that breaks lines", "<table><tr><td><code>a<br>b</code></td><td>x</td></tr></table>",
         "| `a`<br>`b` | x |\n| --- | --- |\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fromHTML(c.html), c.expected);
    }
}

// Inline code that breaks lines: a code span cannot hold a line break (a blank line inside one
// ends the paragraph, showing the backquotes and turning "*" into emphasis).
TEST(HtmlToMarkdown, CodeThatBreaksLines) {
    // Code that opens its paragraph and breaks lines becomes a fenced block, where an empty line
    // may stay. After running text, or with a link inside, which a block could not show, each line
    // gets its own span joined by hard breaks. Thus "a *b", an empty line and "c" give two spans,
    // and the empty line is dropped.
    const Case cases[] = {
        {"opening its paragraph: a code block", "<p><code>/* Declarations */<br><br>int f (request_rec *);<br></code></p>",
         "```\n/* Declarations */\n\nint f (request_rec *);\n```\n"},
        {"text after the block is a paragraph", "<p><code>a<br>\n  b</code> after</p>", "```\na\nb\n```\n\nafter\n"},
        {"in a list item", "<ul><li><code>a<br>b</code></li></ul>", "- ```\n  a\n  b\n  ```\n"},
        {"in running text: a span a line", "<p>Use <code>a *b<br><br>c</code> now</p>", "Use `a *b`  \n`c` now\n"},
        {"with a link inside: a span a line", "<p><code><a href=\"#f\">f</a><br>g</code></p>", "[`f`](#f)  \n`g`\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fromHTML(c.html), c.expected);
    }
    // These two cases are picked by index, so the order of the list above matters. Rendering shows
    // that the block keeps its empty line and that the asterisk in the span does not turn into
    // emphasis.
    EXPECT_EQ(testing::renderedBlocks(fromHTML(cases[0].html)), "pre: /* Declarations */\n\nint f (request_rec *);\n");
    EXPECT_EQ(testing::renderedBlocks(fromHTML(cases[3].html)), "p: Use a *b c now\n");
}

// Tables as a reader sees them once cmark-gfm renders the Markdown: every row keeps its columns,
// and tables that lay out a page give back the headings, lists and code they hold.
TEST(HtmlToMarkdown, TablesReadAsThePageDid) {
    // The expected text names one block a line: head and row for table rows with cells parted by
    // pipes, p, li, pre and h with its level for the rest. An empty cell leaves nothing between
    // its pipes, so "row: | 3 | 4" has three columns, the first held by the cell spanning down
    // from above.
    const Case cases[] = {
        {"spanned row keeps the rows under it whole",
         "<table><tr><th>Q</th><th>A</th></tr><tr><td colspan=2>4. Valgrind</td></tr>"
         "<tr><td>4.1.</td><td>My program uses</td></tr></table>",
         "head: Q | A\nrow: 4. Valgrind |\nrow: 4.1. | My program uses\n"},
        {"spanned title row goes above the table",
         "<table><tr><td colspan=3>Header fields</td></tr><tr><th>Offset</th><th>Size</th><th>Description</th></tr>"
         "<tr><td>0</td><td>16</td><td>The header string</td></tr></table>",
         "p: Header fields\nhead: Offset | Size | Description\nrow: 0 | 16 | The header string\n"},
        {"rowspan leaves its column empty below",
         "<table><tr><th>A</th><th>B</th><th>C</th></tr><tr><td rowspan=2>x</td><td>1</td><td>2</td></tr>"
         "<tr><td>3</td><td>4</td></tr></table>",
         "head: A | B | C\nrow: x | 1 | 2\nrow: | 3 | 4\n"},
        {"short row is padded to the widest",
         "<table><tr><td>a</td></tr><tr><td>b</td><td>c</td><td>d</td></tr></table>", "head: a | |\nrow: b | c | d\n"},
        {"caption stands above the table", "<table><caption>Sizes</caption><tr><td>a</td><td>b</td></tr></table>",
         "p: Sizes\nhead: a | b\n"},
        {"heading in a spanned cell unwraps the table",
         "<table><tr><td colspan=2><h3>4. Valgrind</h3></td></tr><tr><td>4.1.</td><td>My program uses</td></tr></table>",
         "h3: 4. Valgrind\np: 4.1.\np: My program uses\n"},
        {"one column lays out the page",
         "<table><tr><td><h2>Intro</h2><p>Text</p><ul><li>one</li><li>two</li></ul><pre>x = 1\n  y</pre></td></tr></table>",
         "h2: Intro\np: Text\nli: one\nli: two\npre: x = 1\n  y\n"},
        {"navigation beside content",
         "<table><tr><td><ul><li><a href=a.html>A</a></li></ul></td><td><h1>Title</h1><ol><li>step</li></ol></td></tr></table>",
         "li: [A](a.html)\nh1: Title\nli: step\n"},
        {"parameter table with paragraphs and code in a cell",
         "<table><tr><th>Name</th><th>Default</th><th>Description</th></tr>"
         "<tr><td>level</td><td>1</td><td><p>How deep.</p><pre>x = 1</pre></td></tr>"
         "<tr><td>mode</td><td>on</td><td>Plain.</td></tr></table>",
         "head: Name | Default | Description\nrow: level | 1 | How deep. x = 1\nrow: mode | on | Plain.\n"},
        {"two lists side by side keep their pairing",
         "<table><tr><th>Modules</th><th>Directives</th></tr>"
         "<tr><td><ul><li>mod_alias</li><li>mod_rewrite</li></ul></td><td><ul><li>Alias</li><li>RewriteRule</li></ul></td></tr></table>",
         "head: Modules | Directives\nrow: • mod_alias • mod_rewrite | • Alias • RewriteRule\n"},
        {"definitions in a cell", "<table><tr><td>opt</td><td><dl><dt>-v</dt><dd>verbose</dd></dl></td></tr></table>",
         "head: opt | -v verbose\n"},
        {"data table nested in a layout cell stays a table",
         "<table><tr><td><h2>Sizes</h2><table><tr><th>k</th><th>v</th></tr><tr><td>a</td><td>1</td></tr></table></td></tr></table>",
         "h2: Sizes\nhead: k | v\nrow: a | 1\n"},
        {"list in a definition", "<dl><dt>opt</dt><dd><ul><li>one</li><li>two</li></ul></dd></dl>", "p: opt\nli: one\nli: two\n"},
        {"heading inside an anchor", "<a name=x><h2>Title</h2></a><p>t</p>", "h2: Title\np: t\n"},
        {"heading inside a link", "<a href=\"#x\"><h2>Title</h2></a><p>t</p>", "h2: [Title](#x)\np: t\n"},
        {"link inside code", "<p>call <code><a href=\"#f\">f</a>(x)</code> now</p>", "p: call [f](#f)(x) now\n"},
        {"link around a list goes into its first item", "<a href=u><ul><li>a</li><li>b</li></ul></a>", "li: [a](u)\nli: b\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string markdown = fromHTML(c.html);
        // A second trace adds the Markdown itself, because a mismatch of rendered blocks alone
        // would not show what was written.
        SCOPED_TRACE(markdown);
        EXPECT_EQ(testing::renderedBlocks(markdown), c.expected);
    }
}

TEST(HtmlToMarkdown, InlineElements) {
    // Blanks move outside because "* x *" is not emphasis in Markdown. Italic inside bold takes
    // underscores, which keeps its marks apart from the asterisks. A target with an unbalanced
    // parenthesis or a blank needs angle brackets, while "f(1)" is balanced and goes in bare.
    // Links cannot be nested, so the inner one leaves only its text.
    const Case cases[] = {
        {"blanks move out of emphasis", "a<em> x </em>b", "a *x* b\n"},
        {"emphasis inside strong", "<b><i>c</i></b>", "**_c_**\n"},
        {"unclosed bold ends with its paragraph", "<p><b>x</p>y", "**x**\n\ny\n"},
        {"stray closing tag", "a</b>b", "ab\n"},
        {"empty emphasis", "a<em></em>b", "ab\n"},
        {"target with parentheses", "<a href=\"a(b\">x</a> <a href=\"f(1)\">y</a>", "[x](<a(b>) [y](f(1))\n"},
        {"target with a space", "<a href=\"my file.html\">x</a>", "[x](<my file.html>)\n"},
        {"link title", "<a href=x title='T &quot;q&quot;'>l</a>", "[l](x \"T \\\"q\\\"\")\n"},
        {"image title", "<img src=i.png alt='a [b]' title=t>", "![a \\[b\\]](i.png \"t\")\n"},
        {"bracket in link text", "<a href=x>a]b</a>", "[a\\]b](x)\n"},
        {"no links inside links", "<a href=x>a<a href=y>b</a></a>", "[ab](x)\n"},
        {"> inside a quoted attribute", "<a href=\"x\" title=\"a>b\">l</a>", "[l](x \"a>b\")\n"},
        {"empty comments", "a<!-->b<!--->c", "abc\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fromHTML(c.html), c.expected);
    }
}

TEST(HtmlToMarkdown, Entities) {
    // One decoding pass; in Markdown the decoded "<b>" and "&amp;" are escaped so that they show
    // as written instead of becoming a tag and an ampersand.
    EXPECT_EQ(decodeEntities("&lt;b&gt; &amp;amp; &#233; &#xE9; &unknown;"), "<b> &amp; é é &unknown;");
    EXPECT_EQ(fromHTML("&lt;b&gt; &amp;amp; &#233; &#xE9; &unknown;"), "\\<b> \\&amp; é é &unknown;\n");
    // These call the decoder directly, without Markdown escaping. The highest code point is
    // hexadecimal 10FFFF, so 110000 is the first that must stay as written, and 99999999999 does
    // not even fit into 32 bits. Surrogates are no characters of their own and stay too. A
    // reference without its semicolon is left alone.
    const Case cases[] = {
        {"no ampersand", "plain", "plain"},
        {"names in any case", "&AMP;&Euro;", "&€"},
        {"out of range", "&#x110000;&#99999999999;", "&#x110000;&#99999999999;"},
        {"surrogates stay", "&#xD800;", "&#xD800;"},
        {"missing semicolon", "&amp &#65", "&amp &#65"},
        {"adjacent", "&lt;&gt;&quot;&apos;", "<>\"'"},
        {"typographic", "&ldquo;&hellip;&rdquo;&mdash;&trade;", "\u201C\u2026\u201D\u2014\u2122"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decodeEntities(c.html), c.expected);
    }
}

// Untrusted HTML: hostile shapes must finish quickly with output proportional to the input.
TEST(HtmlToMarkdown, HostileInputStaysBounded) {
    // Large enough that work or output growing with the square of the input, 2.5 billion steps,
    // would stand out, while linear handling stays quick.
    const std::size_t n = 50'000;
    // All items sit in the innermost of 50,000 lists. At two blanks a level each of their lines
    // would start with 100,000 blanks, 5 billion in all, so the indent cannot follow the depth
    // without a bound. The input has 400,000 bytes, which allows 12 million.
    std::string deepLists;
    for (std::size_t i = 0; i < n; ++i) deepLists += "<ul>";
    for (std::size_t i = 0; i < n; ++i) deepLists += "<li>";
    EXPECT_LT(fromHTML(deepLists).size(), deepLists.size() * 30);

    // First come closing cells with no cell open, then tables nested in one another, each with a
    // closing row tag that has no row of its own to end.
    std::string strayRows = "<tr>";
    for (std::size_t i = 0; i < n; ++i) strayRows += "</td>";
    for (std::size_t i = 0; i < n; ++i) strayRows += "<table></tr>";
    EXPECT_LT(fromHTML(strayRows).size(), strayRows.size() * 4);

    // Every row is padded to the widest: a wide first row over many narrow rows must not make
    // the output grow with their product.
    std::string wideThenNarrow = "<table><tr>";
    for (std::size_t i = 0; i < 5'000; ++i) wideThenNarrow += "<td>";
    // Padding 50,000 rows to 5,000 columns would write 250 million cells. The input is about 1.6
    // million bytes, so the bound allows about 6.5 million. Every cell also spans down to the end,
    // which keeps its columns held for the rows that follow.
    for (std::size_t i = 0; i < n; ++i) wideThenNarrow += "<tr><td colspan=1000 rowspan=0>y";
    EXPECT_LT(fromHTML(wideThenNarrow).size(), wideThenNarrow.size() * 4);
    // The first row has 100 + 1 = 101 columns. A row below it takes nine bytes of input, and
    // padding it with 100 empty cells of three bytes each gives 306 bytes, a factor of 34. That is
    // why the bound here is 40 and not 4.
    std::string widestTable = "<table><tr><td colspan=100>x<td>y";
    for (std::size_t i = 0; i < n; ++i) widestTable += "<tr><td>z";
    EXPECT_LT(fromHTML(widestTable).size(), widestTable.size() * 40);

    // The quote is opened but never closed, so it becomes the first character of a bare value that
    // runs up to the tag's end.
    const std::string hugeAttribute = "<a href=\"" + std::string(1'000'000, 'x') + ">t</a>";
    EXPECT_EQ(fromHTML(hugeAttribute).size(), 1'000'000u + 7);  // "[t](" + '"' + x… + ")" + "\n"

    // None of these stands before a tag name, so all are text. Searching to the end of the input
    // from each one would take about 500 billion steps.
    std::string lessThans(1'000'000, '<');
    EXPECT_EQ(fromHTML(lessThans), lessThans + "\n");

    std::string ampersands;
    // The number is far out of range and the name lacks its semicolon, so neither decodes, and
    // each must be given up without a long search.
    for (std::size_t i = 0; i < n; ++i) ampersands += "&#x1234567890abcdef;&amp";
    EXPECT_FALSE(fromHTML(ampersands).empty());

    // A million blanks in a tag overflowed the attribute pattern's backtracking stack.
    const std::string blanks(1'000'000, ' ');
    EXPECT_EQ(fromHTML("<a href" + blanks + "=" + blanks + "'t'>x</a>"), "[x](t)\n");
    // Here no equals sign follows the blanks, so href has no value and the anchor leaves just its
    // text.
    EXPECT_EQ(fromHTML("<a href" + blanks + "x>y</a>"), "y\n");

    std::string unclosedLinks;
    for (std::size_t i = 0; i < n; ++i) unclosedLinks += "<a href=x>[";
    for (std::size_t i = 0; i < n; ++i) unclosedLinks += "](";
    // Links cannot hold links: only the outermost is one, its text the escaped brackets and
    // parentheses ("[" and "\\[" each time, "\\](" each time, "](x)").
    const std::string markdown = fromHTML(unclosedLinks);
    // With n at 50,000 this is 1 + 250,000 + 4 + 1 = 250,006 characters.
    EXPECT_EQ(markdown.size(), 1 + n * 5 + 4 + 1);
    // As plain text: the link's text ("[" and "](" each time), then " (x)".
    EXPECT_EQ(toPlainText(markdown).size(), n * 3 + 4 + 1);

    // The first script element is never closed, so everything up to the end is skipped, the last
    // word included, however many skipped elements seem to open inside it.
    std::string nestedSkips;
    for (std::size_t i = 0; i < n; ++i) nestedSkips += "<script><svg/>";
    nestedSkips += "gone";
    EXPECT_EQ(fromHTML(nestedSkips), "");
}

}  // namespace
}  // namespace quarrix::MarkdownOps
