/*
 * Converts small Word packages built from XML strings and compares the whole Markdown text that
 * comes back. The helpers nest: runs go into paragraphs, paragraphs into list items and table
 * cells, and the finished body is wrapped as a document part and zipped together with shared
 * styles, numbering and relationships. Bodies refer to those shared parts by id, so changing an id
 * or a format there changes what the tests expect. Packages that cannot be read must end in a
 * ToolError of kind Unreadable that carries the file's name.
 */
#include "convert/documents/markdown/markdown_ops.h"

#include "catalog/tool_error.h"
#include "support/temp_folder.h"
#include "support/zip_package.h"

#include <gtest/gtest.h>

namespace quarrix::MarkdownOps {
namespace {

using testing::TempFolder;

// Goes into the root element of each WordprocessingML part built here, because XML that uses an
// undeclared prefix is not namespace-well-formed. The blank that ends the first literal keeps the
// two attributes apart.
constexpr const char* namespaces =
    R"(xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" )"
    R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships")";

// The body is inserted as markup, not as text, so whether the part is well-formed depends on the
// caller.
std::string documentXml(const std::string& body) {
    return std::string(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document )") + namespaces +
           "><w:body>" + body + "</w:body></w:document>";
}

// Properties stand before the runs because WordprocessingML wants them as the first child. Without
// any, the element is left out instead of being written empty.
std::string paragraph(const std::string& runs, const std::string& properties = "") {
    return "<w:p>" + (properties.empty() ? "" : "<w:pPr>" + properties + "</w:pPr>") + runs + "</w:p>";
}

// The text is inserted unescaped, so a literal "<" must be passed as an entity. The preserve
// attribute keeps blanks at the ends of a run, which sentences split over several runs need, as in
// " and ".
std::string textRun(const std::string& text, const std::string& properties = "") {
    return "<w:r>" + (properties.empty() ? "" : "<w:rPr>" + properties + "</w:rPr>") +
           R"(<w:t xml:space="preserve">)" + text + "</w:t></w:r>";
}

// The numbering is the id of a w:num and the level counts from 0: (1, 1) picks the second level of
// the first numbering, lower-case letters.
std::string listed(const std::string& text, int numbering, int level) {
    return paragraph(textRun(text), R"(<w:numPr><w:ilvl w:val=")" + std::to_string(level) + R"("/><w:numId w:val=")" +
                                        std::to_string(numbering) + R"("/></w:numPr>)");
}

// Every cell gets exactly one paragraph with one unformatted run, and no row is marked as a
// header. Cells that need spans, several paragraphs or an inner table are written out by hand in
// the tests.
std::string table(const std::vector<std::vector<std::string>>& rows) {
    std::string xml = "<w:tbl>";
    for (const auto& row : rows) {
        xml += "<w:tr>";
        for (const auto& cell : row) xml += "<w:tc>" + paragraph(textRun(cell)) + "</w:tc>";
        xml += "</w:tr>";
    }
    return xml + "</w:tbl>";
}

// Sizes are in half-points, so body text is 12 pt and the run of size 48 in the first test is 24
// pt, twice as large. StrongItalic sets only italic itself and gets bold through the style it is
// based on. Loop is based on itself, so a reader that follows the chain needs a way to stop.
const std::string styles = std::string(R"(<w:styles )") + namespaces + R"(>
  <w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val="24"/></w:rPr></w:rPrDefault></w:docDefaults>
  <w:style w:type="paragraph" w:styleId="Heading2"><w:name w:val="heading 2"/><w:rPr><w:b/></w:rPr></w:style>
  <w:style w:type="character" w:styleId="Strong"><w:rPr><w:b/></w:rPr></w:style>
  <w:style w:type="character" w:styleId="StrongItalic"><w:basedOn w:val="Strong"/><w:rPr><w:i/></w:rPr></w:style>
  <w:style w:type="paragraph" w:styleId="Loop"><w:basedOn w:val="Loop"/></w:style>
</w:styles>)";

// A list item finds its format in two steps: numId to abstractNumId, then the level inside it. The
// two ids differ on purpose of the lookup: numId 1 leads to abstract 0 (decimal, then letters),
// while abstract 1 holds the bullets, so confusing them would turn numbers into bullets.
const std::string numbering = std::string(R"(<w:numbering )") + namespaces + R"(>
  <w:abstractNum w:abstractNumId="0"><w:lvl w:ilvl="0"><w:numFmt w:val="decimal"/></w:lvl>
    <w:lvl w:ilvl="1"><w:numFmt w:val="lowerLetter"/></w:lvl></w:abstractNum>
  <w:abstractNum w:abstractNumId="1"><w:lvl w:ilvl="0"><w:numFmt w:val="bullet"/></w:lvl>
    <w:lvl w:ilvl="1"><w:numFmt w:val="bullet"/></w:lvl></w:abstractNum>
  <w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num>
  <w:num w:numId="2"><w:abstractNumId w:val="1"/></w:num>
</w:numbering>)";

// The target of a link element is not in the document part. The element only names rId9, which is
// resolved here.
const std::string relationships =
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId9" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink" )"
    R"(Target="https://example.org/a?b=1" TargetMode="External"/></Relationships>)";

// The name matters where one test puts several packages into the same folder, and where the
// error's payload is compared with the file name.
std::filesystem::path docx(const TempFolder& folder, const std::string& body, const std::string& name = "doc.docx") {
    return testing::zipPackage(folder, name,
                               {{"[Content_Types].xml", "<Types/>"},
                                {"word/document.xml", documentXml(body)},
                                {"word/styles.xml", styles},
                                {"word/numbering.xml", numbering},
                                {"word/_rels/document.xml.rels", relationships}});
}

TEST(DocxReader, StructureAndInlineStyles) {
    TempFolder folder;
    // Several ways to the same look are mixed here. Bold comes from a direct property and from a
    // character style, and in " not" the direct w:b of 0 overrides the bold of Strong. The first
    // link is an element with a relationship, the second a field made of begin, instruction,
    // separator, shown text and end.
    const std::string body =
        paragraph(textRun("Big title", R"(<w:sz w:val="48"/>)")) +
        paragraph(textRun("Styled heading"), R"(<w:pStyle w:val="Heading2"/>)") +
        paragraph(textRun("# starts with a hash ") + textRun("bold", "<w:b/>") + textRun(" and ") +
                  textRun("italic", "<w:i/>") + textRun(" and ") + textRun("both", R"(<w:rStyle w:val="StrongItalic"/>)") +
                  textRun(" not", R"(<w:rStyle w:val="Strong"/><w:b w:val="0"/>)") + textRun(" gone", "<w:strike/>")) +
        listed("first", 1, 0) + listed("nested letter", 1, 1) + listed("second", 1, 0) + listed("bullet", 2, 0) +
        listed("sub bullet", 2, 1) +
        paragraph(R"(<w:hyperlink r:id="rId9">)" + textRun("a link") + "</w:hyperlink>" + textRun(" and ") +
                  R"(<w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText> HYPERLINK "https://example.com/f" </w:instrText></w:r>)"
                  R"(<w:r><w:fldChar w:fldCharType="separate"/></w:r>)" +
                  textRun("a field") + R"(<w:r><w:fldChar w:fldCharType="end"/></w:r>)") +
        paragraph(textRun("looped style"), R"(<w:pStyle w:val="Loop"/>)") +
        table({{"A", "B"}, {"x | y", "2"}}) + table({{"C"}, {"3"}}) + paragraph(textRun("code", R"(<w:rFonts w:ascii="Courier New"/>)"));
    // The large run makes a level 1 heading without any heading style. Lettered items are written
    // as numbers, since Markdown has no lettered lists. The table of one column comes out as plain
    // paragraphs, and the paragraph set wholly in Courier New as a fenced block.
    EXPECT_EQ(markdown(docx(folder, body), nullptr, {}),
              "# Big title\n\n## Styled heading\n\n"
              "\\# starts with a hash **bold** and *italic* and ***both*** not ~~gone~~\n\n"
              "1. first\n   1. nested letter\n1. second\n\n- bullet\n  - sub bullet\n\n"
              "[a link](https://example.org/a?b=1) and [a field](https://example.com/f)\n\nlooped style\n\n"
              "| A | B |\n| --- | --- |\n| x \\| y | 2 |\n\nC\n\n3\n\n```\ncode\n```\n");
}

TEST(DocxReader, CellsWithSeveralParagraphsAndSpans) {
    TempFolder folder;
    const std::string body = "<w:tbl><w:tr><w:tc><w:tcPr><w:gridSpan w:val=\"2\"/></w:tcPr>" + paragraph(textRun("wide")) +
                             "</w:tc><w:tc>" + paragraph(textRun("one")) + paragraph(textRun("two")) +
                             "</w:tc></w:tr></w:tbl>";
    // The cell spanning two columns is followed by an empty one, so "one two" stays in the third
    // column. Paragraphs of a cell are joined by a blank, and the only row becomes the header that
    // a GFM table must have.
    EXPECT_EQ(markdown(docx(folder, body), nullptr, {}), "| wide |  | one two |\n| --- | --- | --- |\n");
}

// Footnotes and endnotes stand where their marks are and at the end as Markdown footnotes; a
// table nested in a cell becomes a table of its own, keeping its cells apart; text that looks
// like a tag is escaped.
TEST(DocxReader, NotesNestedTablesAndTagLikeText) {
    TempFolder folder;
    // The separator note is never referred to and must not show up in the result. Note 2 has two
    // paragraphs, the second of which has to be indented by four blanks to stay in the footnote.
    const std::string notes = std::string("<w:footnotes ") + namespaces + ">" +
                              R"(<w:footnote w:type="separator" w:id="-1"><w:p><w:r><w:separator/></w:r></w:p></w:footnote>)"
                              R"(<w:footnote w:id="2"><w:p><w:r><w:footnoteRef/></w:r>)" + textRun(" See &lt;b&gt;.") +
                              "</w:p>" + paragraph(textRun("Second paragraph.")) + "</w:footnote></w:footnotes>";
    // Endnotes have ids of their own, apart from those of the footnotes.
    const std::string endnotes = std::string("<w:endnotes ") + namespaces + R"(><w:endnote w:id="1">)" +
                                 paragraph(textRun("At the end.")) + "</w:endnote></w:endnotes>";
    const std::string inner = table({{"0", "North"}, {"1", "South"}});
    // Marks are numbered in the order they appear, not by id: footnote 2 becomes 1 and endnote 1
    // becomes 2. The reference to footnote 7 has no note and leaves no mark.
    const std::string body =
        paragraph(textRun("Put &lt;mime-type&gt; in") + R"(<w:r><w:footnoteReference w:id="2"/></w:r>)" + textRun(" here") +
                  R"(<w:r><w:endnoteReference w:id="1"/></w:r><w:r><w:footnoteReference w:id="7"/></w:r>)") +
        "<w:tbl><w:tr><w:tc>" + paragraph(textRun("Tag")) + "</w:tc><w:tc>" + paragraph(textRun("Values")) +
        "</w:tc></w:tr><w:tr><w:tc>" + paragraph(textRun("GPS")) + "</w:tc><w:tc>" + inner + "</w:tc></w:tr></w:tbl>";
    const auto file = testing::zipPackage(folder, "notes.docx",
                                          {{"word/document.xml", documentXml(body)},
                                           {"word/styles.xml", styles},
                                           {"word/footnotes.xml", notes},
                                           {"word/endnotes.xml", endnotes}});
    // The outer table holds another table, so its cells are written as paragraphs and only the
    // inner one stays a table.
    EXPECT_EQ(markdown(file, nullptr, {}),
              "Put \\<mime-type> in[^1] here[^2]\n\n"
              "Tag\n\nValues\n\nGPS\n\n| 0 | North |\n| --- | --- |\n| 1 | South |\n\n"
              "[^1]: See \\<b>.\n\n    Second paragraph.\n\n[^2]: At the end.\n");
}

TEST(DocxReader, LargePicturesDoNotCountTowardsTheTextLimit) {
    TempFolder folder;
    // The picture has 65 × 1,048,576 = 68,157,440 bytes unpacked. A document part of that size is
    // refused in the next test, so the limit must not be taken over the whole package.
    const auto file = testing::zipPackage(folder, "pictures.docx",
                                          {{"word/document.xml", documentXml(paragraph(textRun("Caption")))},
                                           {"word/media/scan.bin", std::string(65u << 20, '\0')}});
    EXPECT_EQ(markdown(file, nullptr, {}), "Caption\n");
}

TEST(DocxReader, HostilePackagesAreUnreadable) {
    TempFolder folder;
    std::string deep;
    // Each round opens two elements, which makes 600 levels below the body.
    for (int index = 0; index < 300; ++index) deep += "<w:sdt><w:sdtContent>";
    const std::string entity = R"(<?xml version="1.0"?><!DOCTYPE w:document [<!ENTITY x SYSTEM "file:///etc/passwd">]>)";
    // Every case has a file name of its own, so the check of the payload also shows that the error
    // belongs to the package just read.
    const std::vector<std::pair<const char*, std::filesystem::path>> cases = {
        {"not a zip", folder.file("plain.docx", "just text")},
        {"no document part", testing::zipPackage(folder, "empty.docx", {{"word/styles.xml", styles}})},
        {"broken XML", testing::zipPackage(folder, "broken.docx", {{"word/document.xml", "<w:document><w:body>"}})},
        {"too deep", docx(folder, deep, "deep.docx")},
        {"zip bomb", testing::zipPackage(folder, "bomb.docx", {{"word/document.xml", std::string(65u << 20, ' ')}})},
        {"hostile name", testing::zipPackage(folder, "name.docx", {{"../word/document.xml", documentXml("")}})},
    };
    for (const auto& [label, file] : cases) {
        SCOPED_TRACE(label);
        try {
            (void)markdown(file, nullptr, {});
            // Reached only if the conversion returned. The failure is not fatal, so the remaining
            // cases still run.
            ADD_FAILURE() << "no error";
        } catch (const ToolError& error) {
            EXPECT_EQ(error.kind(), ToolError::Kind::Unreadable);
            // The payload is the bare file name, without the folder.
            EXPECT_EQ(error.payload(), file.filename().string());
        }
    }
    // An external entity is never read: the DOCTYPE is skipped, the reference left out.
    const auto withEntity = testing::zipPackage(
        folder, "entity.docx",
        {{"word/document.xml", entity + "<w:document " + namespaces + "><w:body>" + paragraph(textRun("a&x;b")) + "</w:body></w:document>"}});
    // Both outcomes are accepted, a conversion without the entity's text or a refusal. The refusal
    // becomes a plain word so that one check covers both.
    const std::string result = [&] {
        try {
            return markdown(withEntity, nullptr, {});
        } catch (const ToolError&) {
            return std::string("unreadable");
        }
    }();
    // A Unix password file normally has an entry starting with "root:", so finding it would mean
    // that the file's content reached the output.
    EXPECT_EQ(result.find("root:"), std::string::npos);
}

}  // namespace
}  // namespace quarrix::MarkdownOps
