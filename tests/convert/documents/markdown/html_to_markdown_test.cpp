#include "convert/documents/markdown/html_to_markdown.h"

#include "convert/documents/markdown/html_entities.h"
#include "convert/documents/markdown/markdown_to_plain_text.h"

#include <gtest/gtest.h>

namespace quarrix::MarkdownOps {
namespace {

struct Case {
    const char* name;
    std::string html;
    std::string expected;
};

TEST(HtmlToMarkdown, ElementRules) {
    const Case cases[] = {
        {"bold in a paragraph", "<p>Hello <b>world</b></p>", "Hello **world**\n"},
        {"heading then paragraph", "<h2>Title</h2><p>Text</p>", "## Title\n\nText\n"},
        {"nested numbered list", "<ul><li>One</li><li>Two<ol><li>A</li></ol></li></ul>", "- One\n- Two\n   1. A\n"},
        {"link", "<a href='x.html'>Link</a>", "[Link](x.html)\n"},
        {"anchor without href", "<a name=top>Top</a>", "Top\n"},
        {"link target entities decoded", "<A HREF=\"a?b=1&amp;c=2\">q</A>", "[q](a?b=1&c=2)\n"},
        {"empty href links nowhere", "<a href=\"\">x</a>", "x\n"},
        {"first attribute match wins", "<a data-href=x href=y>q</a>", "[q](x)\n"},
        {"blanks around the equals sign", "<a HREF = 'x y'>q</a>", "[q](x y)\n"},
        {"unclosed quote starts a bare value", "<a href=\"x y>q</a>", "[q](\"x)\n"},
        {"image", "<img alt='Logo' src='logo.png'>", "![Logo](logo.png)\n"},
        {"image without alt", "<img src=a.png>", "![](a.png)\n"},
        {"image without src", "<img alt='Logo'>", ""},
        {"table", "<table><tr><th>A</th><th>B</th></tr><tr><td>1</td><td>2</td></tr></table>",
         "| A | B |\n| --- | --- |\n| 1 | 2 |\n"},
        {"paragraph inside a cell stays on the row", "<table><tr><td><p>a</p>b<br>c</td></tr></table>",
         "| ab c |\n| --- |\n"},
        {"preformatted", "<pre>a  b\n  c</pre>", "```\na  b\n  c\n\n```\n"},
        {"code inside pre has no backquotes", "<pre><code>x</code></pre>", "```\nx\n\n```\n"},
        {"inline code is not escaped", "<p>Call <code>snake_case(*p)</code> now</p>", "Call `snake_case(*p)` now\n"},
        {"skipped elements", "<head><title>T</title><style>p{}</style></head><script>if (a) b();</script><svg><text>s</text></svg>ok",
         "ok\n"},
        {"self-closing svg skips until its end", "<svg/>hidden</svg>shown", "shown\n"},
        {"escaping", "a_b *c*", "a\\_b \\*c\\*\n"},
        {"white space collapses", "<p>a \n\t  b</p>\n\n   <p>  c</p>", "a b\n\nc\n"},
        {"hard line break", "a<br>b", "a  \nb\n"},
        {"hard breaks survive blank clean-up", "a <br/><br>b", "a  \n  \nb\n"},
        {"lone < with a later > is a tag", "a < b and c > d", "a d\n"},
        {"< without any > is text", "a < b", "a < b\n"},
        {"comment", "a<!-- <b>x</b> -->b", "ab\n"},
        {"unterminated comment ends the text", "a<!-- b", "a\n"},
        {"emphasis and strike", "<em>a</em> <strong>b</strong> <del>c</del>", "*a* **b** ~~c~~\n"},
        {"rule", "a<hr>b", "a\n\n---\n\nb\n"},
        {"blockquote marks its first line", "<blockquote>q<p>r</p></blockquote>", "> q\n\nr\n"},
        {"quote marker stays with its first block", "<blockquote><p>q</p></blockquote><blockquote><h2>T</h2></blockquote>",
         "> q\n\n> ## T\n"},
        {"quoted list", "<blockquote><ul><li>a</li></ul></blockquote>", "> - a\n"},
        {"divs break lines", "<div>a</div><div>b</div>", "a\nb\n"},
        {"unbalanced closing tags are harmless", "</ul></a></svg></pre>text", "```\n\ntext\n"},
        {"doctype and unknown tags", "<!DOCTYPE html><html><body><span>x</span></body></html>", "x\n"},
        {"nbsp is a plain space", "a&nbsp;&nbsp;b", "a b\n"},
        {"empty input", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fromHTML(c.html), c.expected);
    }
}

TEST(HtmlToMarkdown, Entities) {
    EXPECT_EQ(fromHTML("&lt;b&gt; &amp;amp; &#233; &#xE9; &unknown;"), "<b> &amp; é é &unknown;\n");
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
    const std::size_t n = 50'000;
    std::string deepLists;
    for (std::size_t i = 0; i < n; ++i) deepLists += "<ul>";
    for (std::size_t i = 0; i < n; ++i) deepLists += "<li>";
    EXPECT_LT(fromHTML(deepLists).size(), deepLists.size() * 30);

    std::string strayRows = "<tr>";
    for (std::size_t i = 0; i < n; ++i) strayRows += "</td>";
    for (std::size_t i = 0; i < n; ++i) strayRows += "<table></tr>";
    EXPECT_LT(fromHTML(strayRows).size(), strayRows.size() * 4);

    const std::string hugeAttribute = "<a href=\"" + std::string(1'000'000, 'x') + ">t</a>";
    EXPECT_EQ(fromHTML(hugeAttribute).size(), 1'000'000u + 7);  // "[t](" + '"' + x… + ")" + "\n"

    std::string lessThans(1'000'000, '<');
    EXPECT_EQ(fromHTML(lessThans), lessThans + "\n");

    std::string ampersands;
    for (std::size_t i = 0; i < n; ++i) ampersands += "&#x1234567890abcdef;&amp";
    EXPECT_FALSE(fromHTML(ampersands).empty());

    // A million blanks in a tag overflowed the attribute pattern's backtracking stack.
    const std::string blanks(1'000'000, ' ');
    EXPECT_EQ(fromHTML("<a href" + blanks + "=" + blanks + "'t'>x</a>"), "[x](t)\n");
    EXPECT_EQ(fromHTML("<a href" + blanks + "x>y</a>"), "y\n");

    std::string unclosedLinks;
    for (std::size_t i = 0; i < n; ++i) unclosedLinks += "<a href=x>[";
    for (std::size_t i = 0; i < n; ++i) unclosedLinks += "](";
    const std::string markdown = fromHTML(unclosedLinks);
    EXPECT_EQ(toPlainText(markdown), markdown);

    std::string nestedSkips;
    for (std::size_t i = 0; i < n; ++i) nestedSkips += "<script><svg/>";
    nestedSkips += "gone";
    EXPECT_EQ(fromHTML(nestedSkips), "");
}

}  // namespace
}  // namespace quarrix::MarkdownOps
