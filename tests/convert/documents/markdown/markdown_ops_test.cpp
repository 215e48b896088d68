#include "convert/documents/markdown/markdown_ops.h"

#include "catalog/tool_error.h"
#include "support/rendered_markdown.h"
#include "support/temp_folder.h"
#include "support/zip_builder.h"
#include "support/zip_package.h"

#include <gtest/gtest.h>

#include <cctype>

namespace quarrix::MarkdownOps {
namespace {

using testing::TempFolder;
using testing::ZipBuilder;

TEST(MarkdownOps, DispatchesByExtensionInAnyCase) {
    TempFolder folder;
    EXPECT_EQ(markdown(folder.file("NOTES.TXT", "• a\n• b"), nullptr, {}), "- a\n- b\n");
    EXPECT_EQ(markdown(folder.file("Index.HTM", "<h1>T</h1>"), nullptr, {}), "# T\n");
    EXPECT_EQ(markdown(folder.file("empty.txt", ""), nullptr, {}), "");
    EXPECT_TRUE(isMarkdown("notes.markdown"));
    EXPECT_TRUE(isMarkdown("NOTES.MD"));
    EXPECT_FALSE(isMarkdown("notes.txt"));
    EXPECT_FALSE(isMarkdown("md"));
}

TEST(MarkdownOps, ReadsOldEncodings) {
    TempFolder folder;
    EXPECT_EQ(markdown(folder.file("old.txt", "\x93quoted\x94 caf\xE9"), nullptr, {}), "\u201Cquoted\u201D caf\u00E9\n");
    EXPECT_EQ(plainText(folder.file("wide.md", std::string("\xFF\xFE#\0 \0T\0", 8))), "T\n");
}

TEST(MarkdownOps, Failures) {
    TempFolder folder;
    ZipBuilder manyParts;
    for (int part = 0; part <= 10'000; ++part) manyParts.add("p" + std::to_string(part), "");
    std::string deep;
    for (int level = 0; level < 300; ++level) deep += "<x>";
    struct Case {
        const char* name;
        std::filesystem::path file;
        ToolError::Kind kind;
        const char* message;
    };
    const Case cases[] = {
        {"missing file", folder / "gone.txt", ToolError::Kind::Unreadable, "Couldn’t read “gone.txt”."},
        {"folder", folder.folder("dir.html"), ToolError::Kind::Unreadable, "Couldn’t read “dir.html”."},
        {"damaged PDF", folder.file("a.pdf", "%PDF"), ToolError::Kind::Unreadable, "Couldn’t read “a.pdf”."},
        {"not a package", folder.file("a.docx", "PK"), ToolError::Kind::Unreadable, "Couldn’t read “a.docx”."},
        {"other kinds", folder.file("a.pages", "x"), ToolError::Kind::Unsupported,
         "Converting PAGES files to Markdown isn’t supported yet."},
        {"binary under a page's name", folder.file("shot.html", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR<p>", 19)),
         ToolError::Kind::Unreadable, "Couldn’t read “shot.html” (it isn’t text)."},
        {"body that unpacks to gigabytes",
         ZipBuilder().add("word/document.xml", "<w:document/>", ZipBuilder::regularFile, 3'000'000'000ull).write(folder / "bomb.docx"),
         ToolError::Kind::TooLarge, "Couldn’t read “bomb.docx” (too large to convert safely: 3000 MB of text)."},
        {"styles that unpack to 100 MB",
         ZipBuilder().add("word/document.xml", "<w:document/>").add("word/styles.xml", "<s/>", ZipBuilder::regularFile, 100'000'000)
             .write(folder / "styles.docx"),
         ToolError::Kind::TooLarge, "Couldn’t read “styles.docx” (too large to convert safely: 100 MB of text)."},
        {"more parts than a document has", manyParts.write(folder / "parts.odt"), ToolError::Kind::TooLarge,
         "Couldn’t read “parts.odt” (too many parts to convert safely: 10001)."},
        {"Word body nested too deeply",
         testing::zipPackage(folder, "deep.docx", {{"word/document.xml", "<document><body>" + deep + "</body></document>"}}),
         ToolError::Kind::Unreadable, "Couldn’t read “deep.docx” (nested too deeply to convert safely)."},
        {"RTF groups nested too deeply", folder.file("deep.rtf", "{\\rtf1" + std::string(600, '{') + "x"), ToolError::Kind::Unreadable,
         "Couldn’t read “deep.rtf” (nested too deeply to convert safely)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            (void)markdown(c.file, nullptr, {});
            ADD_FAILURE() << "no error";
        } catch (const ToolError& error) {
            EXPECT_EQ(error.kind(), c.kind);
            EXPECT_STREQ(error.what(), c.message);
        }
    }
    EXPECT_THROW((void)plainText(folder / "gone.md"), ToolError);
}

// A page reads as it shows in a browser, whatever character set it declares and however it
// declares it: <meta charset>, http-equiv in capitals, or a byte-order mark, which wins.
TEST(MarkdownOps, ReadsTheCharsetAPageDeclares) {
    TempFolder folder;
    struct Sample {
        std::string charset;
        std::string bytes;
        const char* text;
    };
    const Sample samples[] = {
        {"koi8-r", "\xF0\xD2\xC9\xD7\xC5\xD4", "Привет"},
        {"windows-1251", "\xCF\xF0\xE8\xE2\xE5\xF2", "Привет"},
        {"euc-kr", "\xBE\xC8\xB3\xE7\xC7\xCF\xBC\xBC\xBF\xE4", "안녕하세요"},
        {"shift_jis", "\x93\xFA\x96\x7B\x8C\xEA", "日本語"},
        {"gb2312", "\xD6\xD0\xCE\xC4", "中文"},
        {"iso-8859-2", "\xA3\xF3\x64\xBC", "Łódź"},
    };
    for (const auto& sample : samples) {
        std::string capitals = sample.charset;
        for (char& c : capitals) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // A page saved again as UTF-8 with its mark keeps the declaration it was first written with.
        const std::string meta = "<meta charset=\"" + sample.charset + "\">";
        const std::string pages[] = {
            "<html><head><title>T</title>" + meta + "</head><body><p>" + sample.bytes + "</p></body></html>",
            "<html><head><title>T</title><META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=" + capitals +
                "\"></head><body><p>" + sample.bytes + "</p></body></html>",
            "\xEF\xBB\xBF<html><head>" + meta + "</head><body><p>" + sample.text + "</p></body></html>",
        };
        for (const auto& bytes : pages) {
            SCOPED_TRACE(bytes);
            const auto page = folder.file("page.html", bytes);
            EXPECT_EQ(markdown(page, nullptr, {}), std::string(sample.text) + "\n");
        }
    }
    const std::pair<std::string, std::string> marked[] = {
        {std::string("\xFF\xFE<\0p\0>\0\x1F\x04@\x04", 12), "Пр\n"},
        {std::string("\xFE\xFF\0<\0p\0>\x04\x1F\x04@", 12), "Пр\n"},
        {"<p>caf\xE9 \x93q\x94</p>", "café “q”\n"},  // nothing declared, not UTF-8: Windows-1252
    };
    for (const auto& [bytes, expected] : marked) {
        SCOPED_TRACE(expected);
        EXPECT_EQ(markdown(folder.file("marked.html", bytes), nullptr, {}), expected);
    }
}

// Word-processor documents as a reader sees their Markdown: code paragraphs become one code block
// that keeps its indentation, and links with a place in a page point into that page.
TEST(MarkdownOps, WordProcessorCodeAndLinksReadAsWritten) {
    TempFolder folder;
    const std::string wordNamespaces = R"(xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" )"
                                       R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships")";
    const auto docx = [&](const std::string& name, const std::string& body) {
        const std::string styles = "<w:styles " + wordNamespaces + R"(>)"
            R"(<w:style w:type="paragraph" w:styleId="SourceCode"><w:name w:val="Source Code"/></w:style>)"
            R"(<w:style w:type="paragraph" w:styleId="Heading3"><w:name w:val="heading 3"/></w:style>)"
            R"(<w:style w:type="paragraph" w:styleId="MyCode"><w:name w:val="My code"/><w:basedOn w:val="HTMLPreformatted"/></w:style>)"
            R"(<w:style w:type="paragraph" w:styleId="HTMLPreformatted"><w:name w:val="HTML Preformatted"/></w:style></w:styles>)";
        const std::string relationships =
            R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
            R"(<Relationship Id="rId5" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink" )"
            R"(Target="https://www.openssl.org/news/vulnerabilities.html" TargetMode="External"/></Relationships>)";
        return testing::zipPackage(folder, name,
                                   {{"word/document.xml", "<w:document " + wordNamespaces + "><w:body>" + body + "</w:body></w:document>"},
                                    {"word/styles.xml", styles},
                                    {"word/numbering.xml", "<w:numbering " + wordNamespaces + R"(><w:abstractNum w:abstractNumId="0">)"
                                     R"(<w:lvl w:ilvl="0"><w:numFmt w:val="bullet"/></w:lvl></w:abstractNum>)"
                                     R"(<w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num></w:numbering>)"},
                                    {"word/_rels/document.xml.rels", relationships}});
    };
    const auto run = [](const std::string& text, const std::string& properties = "") {
        return "<w:r>" + (properties.empty() ? "" : "<w:rPr>" + properties + "</w:rPr>") + R"(<w:t xml:space="preserve">)" +
               text + "</w:t></w:r>";
    };
    const auto styled = [](const std::string& style, const std::string& runs) {
        return R"(<w:p><w:pPr><w:pStyle w:val=")" + style + R"("/></w:pPr>)" + runs + "</w:p>";
    };
    const std::string mono = R"(<w:rFonts w:ascii="Courier New"/>)";
    const auto item = [&](const std::string& text) {
        return R"(<w:p><w:pPr><w:numPr><w:ilvl w:val="0"/><w:numId w:val="1"/></w:numPr></w:pPr>)" + run(text) + "</w:p>";
    };
    const auto field = [&](const std::string& instruction, const std::string& text) {
        return R"(<w:p><w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText>)" + instruction +
               R"(</w:instrText></w:r><w:r><w:fldChar w:fldCharType="separate"/></w:r>)" + run(text) +
               R"(<w:r><w:fldChar w:fldCharType="end"/></w:r></w:p>)";
    };

    const std::string odfNamespaces = R"(xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" )"
                                      R"(xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" )"
                                      R"(xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" )"
                                      R"(xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" )"
                                      R"(xmlns:xlink="http://www.w3.org/1999/xlink")";
    const auto odt = [&](const std::string& name, const std::string& body) {
        const std::string styles = "<office:document-styles " + odfNamespaces + "><office:styles>"
            R"(<style:style style:name="Preformatted_20_Text" style:display-name="Preformatted Text" style:family="paragraph"/>)"
            "</office:styles></office:document-styles>";
        const std::string content = "<office:document-content " + odfNamespaces + "><office:automatic-styles>"
            R"(<style:style style:name="P1" style:family="paragraph" style:parent-style-name="Preformatted_20_Text"/>)"
            "</office:automatic-styles><office:body><office:text>" + body + "</office:text></office:body></office:document-content>";
        return testing::zipPackage(folder, name, {{"content.xml", content}, {"styles.xml", styles}});
    };
    const auto rtf = [&](const std::string& name, const std::string& body) {
        return folder.file(name, R"({\rtf1\ansi\deff0{\fonttbl{\f0\fswiss Helvetica;}{\f1\fmodern Courier New;}}\fs24 )" + body + "}");
    };

    struct Case {
        const char* name;
        std::filesystem::path file;
        std::string expected;
    };
    const Case cases[] = {
        {"Word code style with breaks and tabs",
         docx("style.docx", styled("SourceCode", run("int main() {") + "<w:r><w:br/><w:tab/></w:r>" + run("return 0;") +
                                                     "<w:r><w:br/></w:r>" + run("}")) +
                                styled("Normal", run("After"))),
         "pre: int main() {\n\treturn 0;\n}\np: After\n"},
        {"Word paragraphs in a code style inherited, blank line kept",
         docx("inherited.docx", styled("MyCode", run("a = 1")) + "<w:p/>" + styled("MyCode", run("    b = 2")) + styled("Normal", run("x"))),
         "pre: a = 1\n\n    b = 2\np: x\n"},
        {"Word paragraphs all in a monospace face",
         docx("mono.docx", styled("Normal", run("$ make", mono)) + styled("Normal", run("  cc -c a.c", mono)) +
                               styled("Normal", run("done"))),
         "pre: $ make\n  cc -c a.c\np: done\n"},
        {"Word list item of code lines holds a code block",
         docx("item.docx", R"(<w:p><w:pPr><w:pStyle w:val="Normal"/><w:numPr><w:ilvl w:val="0"/><w:numId w:val="1"/></w:numPr></w:pPr>)" +
                               run("Invalid write", mono) + "<w:r><w:br/></w:r>" + run("   at 0x80483BF", mono) + "</w:p>" +
                               styled("Normal", run("after"))),
         "li:\npre: Invalid write\n   at 0x80483BF\np: after\n"},
        {"Word field with an address and a place",
         docx("field.docx", field(R"( HYPERLINK "https://www.openssl.org/news/vulnerabilities.html" \l "CVE-2025-15467" )", "CVE-2025-15467")),
         "p: [CVE-2025-15467](https://www.openssl.org/news/vulnerabilities.html#CVE-2025-15467)\n"},
        {"Word field with only a place", docx("place.docx", field(R"( HYPERLINK \l "intro" )", "Intro")), "p: [Intro](#intro)\n"},
        {"Word link with a relationship and an anchor",
         docx("anchor.docx", R"(<w:p><w:hyperlink r:id="rId5" w:anchor="CVE-1">)" + run("CVE-1") + "</w:hyperlink></w:p>"),
         "p: [CVE-1](https://www.openssl.org/news/vulnerabilities.html#CVE-1)\n"},
        {"Word table holding a heading lays out the page",
         docx("layout.docx", "<w:tbl><w:tr><w:tc>" + styled("Heading3", run("4. Valgrind")) + "</w:tc><w:tc>" +
                                 styled("Normal", run("intro")) + "</w:tc></w:tr><w:tr><w:tc>" + styled("Normal", run("4.1.")) +
                                 "</w:tc><w:tc>" + styled("SourceCode", run("  x = 1")) + "</w:tc></w:tr></w:tbl>"),
         "h3: 4. Valgrind\np: intro\np: 4.1.\npre:   x = 1\n"},
        {"Word table nested in a layout table stays a table",
         docx("nested.docx", "<w:tbl><w:tr><w:tc>" + styled("Heading3", run("Sizes")) + "<w:tbl><w:tr><w:tc>" +
                                 styled("Normal", run("k")) + "</w:tc><w:tc>" + styled("Normal", run("v")) + "</w:tc></w:tr><w:tr><w:tc>" +
                                 styled("Normal", run("a")) + "</w:tc><w:tc>" + styled("Normal", run("1")) +
                                 "</w:tc></w:tr></w:tbl></w:tc></w:tr></w:tbl>"),
         "h3: Sizes\nhead: k | v\nrow: a | 1\n"},
        {"Word data table with list items and code in its cells",
         docx("data.docx", "<w:tbl><w:tr><w:tc>" + styled("Normal", run("Name")) + "</w:tc><w:tc>" + styled("Normal", run("Values")) +
                               "</w:tc></w:tr><w:tr><w:tc>" + styled("Normal", run("list")) + "</w:tc><w:tc>" + item("x") + item("y") +
                               "</w:tc></w:tr><w:tr><w:tc>" + styled("Normal", run("code")) + "</w:tc><w:tc>" +
                               styled("SourceCode", run("int f();")) + "</w:tc></w:tr></w:tbl>"),
         "head: Name | Values\nrow: list | • x • y\nrow: code | int f();\n"},
        {"OpenDocument data table with a list in a cell",
         odt("data.odt", "<table:table><table:table-row><table:table-cell><text:p>Name</text:p></table:table-cell>"
                         "<table:table-cell><text:p>Values</text:p></table:table-cell></table:table-row>"
                         "<table:table-row><table:table-cell><text:p>list</text:p></table:table-cell><table:table-cell>"
                         "<text:list><text:list-item><text:p>x</text:p></text:list-item><text:list-item><text:p>y</text:p>"
                         "</text:list-item></text:list></table:table-cell></table:table-row></table:table>"),
         "head: Name | Values\nrow: list | • x • y\n"},
        {"Word tables nested three deep under layout tables",
         docx("deep.docx", "<w:tbl><w:tr><w:tc>" + styled("Heading3", run("Outer")) + "<w:tbl><w:tr><w:tc>" +
                               styled("Heading3", run("Middle")) + "<w:tbl><w:tr><w:tc>" + styled("Normal", run("k")) + "</w:tc><w:tc>" +
                               styled("Normal", run("v")) + "</w:tc></w:tr></w:tbl></w:tc></w:tr></w:tbl></w:tc></w:tr></w:tbl>"),
         "h3: Outer\nh3: Middle\nhead: k | v\n"},
        {"OpenDocument preformatted text keeps its spaces and tabs",
         odt("code.odt", R"(<text:p text:style-name="P1">if (x)<text:line-break/><text:s text:c="4"/>y();<text:tab/>z</text:p>)"
                         R"(<text:p text:style-name="P1">done;</text:p><text:p>After</text:p>)"),
         "pre: if (x)\n    y();\tz\ndone;\np: After\n"},
        {"OpenDocument item of code paragraphs holds one code block",
         odt("item.odt", R"(<text:list><text:list-item><text:p text:style-name="P1">line1</text:p>)"
                         R"(<text:p text:style-name="P1"><text:s text:c="2"/>line2</text:p></text:list-item>)"
                         R"(<text:list-item><text:p>next</text:p></text:list-item></text:list>)"),
         "li:\npre: line1\n  line2\nli: next\n"},
        {"RTF lines in a monospace font",
         rtf("code.rtf", R"({\pard\f1 int x;\par}{\pard\f1 \tab y();\line z();\par}{\pard plain\par})"),
         "pre: int x;\n\ty();\nz();\np: plain\n"},
        {"RTF styles of the style sheet: a heading in body size, code",
         rtf("styles.rtf", R"({\stylesheet{\ql Normal;}{\s3\sbasedon0\fs24\b Heading 3;}{\s103\sbasedon0 Source Code;}})"
                           R"({\pard\plain\s3\fs24 Deep heading\par}{\pard\plain\s103 a = 1;\line\tab b;\par}{\pard\plain plain\par})"),
         "h3: Deep heading\npre: a = 1;\n\tb;\np: plain\n"},
        {"RTF field with an address and a place",
         rtf("field.rtf", R"({\pard {\field{\*\fldinst {HYPERLINK "https://a.example/p" \\l "sec"}}{\fldrslt {see}}}\par})"),
         "p: [see](https://a.example/p#sec)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string converted = markdown(c.file, nullptr, {});
        SCOPED_TRACE(converted);
        EXPECT_EQ(testing::renderedBlocks(converted), c.expected);
    }
}

}  // namespace
}  // namespace quarrix::MarkdownOps
