/*
 * Checks the Markdown made from OpenDocument text files. Each well-formed document is built in a
 * temporary folder: the body under test is wrapped by content, zipped by odt together with one
 * shared style sheet, and the resulting path goes to markdown, whose output is compared as a
 * whole. The expected text thus depends on the style names and sizes declared here as much as on
 * the body. Damaged packages are made directly and must end in a ToolError.
 */
#include "convert/documents/markdown/markdown_ops.h"

#include "catalog/tool_error.h"
#include "support/temp_folder.h"
#include "support/zip_package.h"

#include <gtest/gtest.h>

namespace quarrix::MarkdownOps {
namespace {

using testing::TempFolder;

// The literals join into one attribute list, so each but the last ends in a space. Both XML parts
// put it in their root element, since a prefix used without its declaration makes the XML invalid
// for a namespace-aware parser.
constexpr const char* namespaces =
    R"(xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" )"
    R"(xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" )"
    R"(xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" )"
    R"(xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" )"
    R"(xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" )"
    R"(xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" )"
    R"(xmlns:xlink="http://www.w3.org/1999/xlink")";

// The common styles that the bodies lean on. Default paragraphs are 12pt and "Big" is 24pt, a gap
// wide enough to make a title. "Numbers" counts on level 1 but has bullets on level 2, so a nested
// list changes its kind of marker.
const std::string styles = std::string("<office:document-styles ") + namespaces + R"(>
  <office:font-face-decls><style:font-face style:name="Code Font" svg:font-family="Liberation Mono" style:font-pitch="fixed"/></office:font-face-decls>
  <office:styles>
    <style:default-style style:family="paragraph"><style:text-properties fo:font-size="12pt"/></style:default-style>
    <style:style style:name="Big" style:family="paragraph"><style:text-properties fo:font-size="24pt"/></style:style>
    <style:style style:name="Emphasis" style:family="text"><style:text-properties fo:font-style="italic"/></style:style>
    <text:list-style style:name="Numbers">
      <text:list-level-style-number text:level="1" style:num-format="1"/>
      <text:list-level-style-bullet text:level="2" text:bullet-char="•"/>
    </text:list-style>
    <text:list-style style:name="Bullets"><text:list-level-style-bullet text:level="1" text:bullet-char="•"/></text:list-style>
  </office:styles>
</office:document-styles>)";

// Wraps a body in the document part with its automatic styles. Two of them inherit: P1 takes 24pt
// from "Big", and T2 adds bold to the italic of "Emphasis". The body is pasted in as it stands, so
// it must be well-formed XML with its own escapes.
std::string content(const std::string& body) {
    return std::string("<office:document-content ") + namespaces + R"(>
  <office:automatic-styles>
    <style:style style:name="P1" style:family="paragraph" style:parent-style-name="Big"/>
    <style:style style:name="T1" style:family="text"><style:text-properties fo:font-weight="bold"/></style:style>
    <style:style style:name="T2" style:family="text" style:parent-style-name="Emphasis"><style:text-properties fo:font-weight="bold"/></style:style>
    <style:style style:name="T3" style:family="text"><style:text-properties style:font-name="Code Font"/></style:style>
  </office:automatic-styles>
  <office:body><office:text>)" + body + "</office:text></office:body></office:document-content>";
}

// Zips the three parts, with the mimetype entry first as the OpenDocument format lays down. A
// second document in the same folder needs a name of its own.
std::filesystem::path odt(const TempFolder& folder, const std::string& body, const std::string& name = "doc.odt") {
    return testing::zipPackage(folder, name,
                               {{"mimetype", "application/vnd.oasis.opendocument.text"},
                                {"content.xml", content(body)},
                                {"styles.xml", styles}});
}

TEST(OdtReader, StructureAndInlineStyles) {
    TempFolder folder;
    // "Large title" is an ordinary paragraph that becomes a heading through its size alone. That
    // needs a body size to compare with, which the long last paragraph supplies; shortening it
    // could let the title's 24pt weigh more.
    const std::string body = R"(
<text:h text:outline-level="2">Outlined</text:h>
<text:p text:style-name="P1">Large title</text:p>
<text:p># hash, <text:span text:style-name="T1">bold</text:span>, <text:span text:style-name="Emphasis">italic</text:span>,
 <text:span text:style-name="T2">both</text:span>,<text:s text:c="2"/><text:span text:style-name="T3">mono</text:span> and <text:a xlink:href="https://example.org/">a link</text:a></text:p>
<text:list text:style-name="Numbers">
  <text:list-item><text:p>first</text:p>
    <text:list><text:list-item><text:p>nested</text:p></text:list-item></text:list></text:list-item>
  <text:list-item><text:p>second</text:p></text:list-item>
</text:list>
<text:list text:style-name="Bullets"><text:list-item><text:p>bullet</text:p></text:list-item></text:list>
<table:table><table:table-header-rows><table:table-row><table:table-cell><text:p>A</text:p></table:table-cell>
  <table:table-cell><text:p>B</text:p></table:table-cell></table:table-row></table:table-header-rows>
  <table:table-row><table:table-cell><text:p>x | y</text:p><text:p>more</text:p></table:table-cell></table:table-row></table:table>
<table:table><table:table-row><table:table-cell><text:p>C</text:p></table:table-cell></table:table-row></table:table>
<text:p>body text long enough to set the body size of this small document at twelve points</text:p>)";
    // The leading # is escaped so that it does not turn into a heading. Numbered items are all
    // written as "1.", and the nested one is indented by three spaces, the width of "1. ". In the
    // table, the short row is filled with an empty cell, the two paragraphs of a cell are joined
    // by a space, and a literal pipe is escaped. The table with a single cell comes out as a plain
    // paragraph.
    EXPECT_EQ(markdown(odt(folder, body), nullptr, {}),
              "## Outlined\n\n# Large title\n\n"
              "\\# hash, **bold**, *italic*, ***both***,  `mono` and [a link](https://example.org/)\n\n"
              "1. first\n   - nested\n1. second\n\n- bullet\n\n"
              "| A | B |\n| --- | --- |\n| x \\| y more |  |\n\nC\n\n"
              "body text long enough to set the body size of this small document at twelve points\n");
}

// Also: the space between two spans is text.
TEST(OdtReader, NotesNestedTablesAndTagLikeText) {
    TempFolder folder;
    // The first paragraph is monospaced apart from the unstyled space between its spans, and still
    // has to come out as one code block with that space kept. The outer table holds another table
    // in a cell, which a Markdown table cannot express.
    const std::string body = R"(
<text:p><text:span text:style-name="T3">chmod</text:span> <text:span text:style-name="T3">TAG</text:span></text:p>
<text:p>Put &lt;mime-type&gt; in<text:note text:id="ftn1" text:note-class="footnote"><text:note-citation>1</text:note-citation>
  <text:note-body><text:p>See [this].</text:p><text:p>Second paragraph.</text:p></text:note-body></text:note> here<text:note text:note-class="endnote"><text:note-citation>i</text:note-citation><text:note-body><text:p>At the end.</text:p></text:note-body></text:note></text:p>
<table:table><table:table-row><table:table-cell><text:p>Tag</text:p></table:table-cell><table:table-cell><text:p>Values</text:p></table:table-cell></table:table-row>
  <table:table-row><table:table-cell><text:p>GPS</text:p></table:table-cell><table:table-cell>
    <table:table><table:table-row><table:table-cell><text:p>0</text:p></table:table-cell><table:table-cell><text:p>North</text:p></table:table-cell></table:table-row>
      <table:table-row><table:table-cell><text:p>1</text:p></table:table-cell><table:table-cell><text:p>South</text:p></table:table-cell></table:table-row></table:table>
  </table:table-cell></table:table-row></table:table>)";
    // Footnotes and endnotes share one count, so the endnote cited as "i" becomes 2. Their texts
    // follow at the end, a further paragraph indented by four spaces to stay in its note. The
    // outer table is taken apart into paragraphs, while the inner one stays a table and uses its
    // first row as the header.
    EXPECT_EQ(markdown(odt(folder, body), nullptr, {}),
              "```\nchmod TAG\n```\n\nPut \\<mime-type> in[^1] here[^2]\n\n"
              "Tag\n\nValues\n\nGPS\n\n| 0 | North |\n| --- | --- |\n| 1 | South |\n\n"
              "[^1]: See \\[this].\n\n    Second paragraph.\n\n[^2]: At the end.\n");
}

TEST(OdtReader, DamagedPackagesAreUnreadable) {
    TempFolder folder;
    // Three depths of damage: a file that is no zip archive, an archive without content.xml, and a
    // content.xml that neither closes its elements nor declares its prefix.
    const std::vector<std::filesystem::path> files = {
        folder.file("text.odt", "not a package"),
        testing::zipPackage(folder, "nocontent.odt", {{"styles.xml", styles}}),
        testing::zipPackage(folder, "broken.odt", {{"content.xml", "<office:document-content><office:body>"}}),
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        // Only the type of the exception counts: another type, or a normal return, fails the
        // check. The cast shows that the result is dropped on purpose.
        EXPECT_THROW((void)markdown(file, nullptr, {}), ToolError);
    }
}

}  // namespace
}  // namespace quarrix::MarkdownOps
