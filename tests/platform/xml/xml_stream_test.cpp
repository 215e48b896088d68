/*
 * Feeds documents to the streaming reader and checks which elements reach the receiver, what they
 * contain and how reading fails. The reader is given a path of element names and hands over, as
 * whole nodes, the children of elements on that path that are not themselves the next step. Input
 * goes in through feed(), and finish() then marks its end.
 */
#include "platform/xml/xml_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace quarrix::xml {
namespace {

// The elements handed over, as "depth:name:text" lines.
std::string handedOver(const std::vector<std::string>& path, std::string_view document, std::size_t pieceSize) {
    std::string out;
    StreamReader reader(path, [&](Node&& node, std::size_t parentDepth) {
        out += std::to_string(parentDepth) + ":" + node.name + ":" + node.allText() + "\n";
    });
    // pieceSize must be above zero or the loop would not advance. The last piece may be shorter,
    // since substr stops at the end of the document.
    for (std::size_t at = 0; at < document.size(); at += pieceSize) reader.feed(document.substr(at, pieceSize));
    reader.finish();
    return out;
}

TEST(XmlStream, HandsOverTheChildrenOfThePathInPieces) {
    const std::string document =
        R"(<?xml version="1.0"?><w:document xmlns:w="urn:w"><w:background/><w:body>)"
        R"(<w:p w:id="1"><w:r><w:t>one &amp; <![CDATA[<two>]]></w:t></w:r></w:p><!-- note --><w:tbl><w:p>three</w:p></w:tbl>)"
        R"(</w:body><other><w:p>not on the path</w:p></other></w:document>)";
    // The number is the parent's depth: background and other are children of document (1), p and
    // tbl of body (2). The body element is on the path, so its children arrive instead of it. The
    // p inside tbl is not reported separately; its text comes with tbl.
    const std::string expected = "1:background:\n2:p:one & <two>\n2:tbl:three\n1:other:not on the path\n";
    for (const std::size_t pieceSize : {document.size(), std::size_t{7}, std::size_t{1}}) {
        SCOPED_TRACE(pieceSize);
        EXPECT_EQ(handedOver({"document", "body"}, document, pieceSize), expected);
    }
    EXPECT_EQ(handedOver({"content", "body"}, document, document.size()), "");  // another document element
}

TEST(XmlStream, ElementsKeepTheirAttributesAndBlanks) {
    std::vector<Node> nodes;
    StreamReader reader({"root"}, [&](Node&& node, std::size_t) { nodes.push_back(std::move(node)); });
    reader.feed("<root><a x:val=\"v\tw\"><t> </t><t>b</t></a></root>");
    reader.finish();
    ASSERT_EQ(nodes.size(), 1u);
    ASSERT_NE(nodes[0].attribute("val"), nullptr);
    EXPECT_EQ(*nodes[0].attribute("val"), "v w");  // attribute blanks normalised, prefix dropped
    EXPECT_EQ(nodes[0].allText(), " b");           // a lone space is text
}

TEST(XmlStream, RefusesWhatCouldExhaustMemoryOrIsMalformed) {
    struct Case {
        const char* name;
        std::string document;
        XmlFailure::Kind kind;
    };
    std::string deep = "<root>";
    // With root this makes maxDepth + 2 open elements. The document is also unclosed, so the
    // expected kind shows that depth is what gets reported.
    for (int level = 0; level < maxDepth + 1; ++level) deep += "<a>";
    const Case cases[] = {
        {"nested too deeply", deep, XmlFailure::Kind::NestedTooDeeply},
        {"entity declarations", R"(<!DOCTYPE r [<!ENTITY a "aaaa"><!ENTITY b "&a;&a;">]><root><x>&b;</x></root>)",
         XmlFailure::Kind::Malformed},
        {"unclosed", "<root><x>", XmlFailure::Kind::Malformed},
        {"mismatched", "<root><x></y></root>", XmlFailure::Kind::Malformed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            StreamReader reader({"root"}, [](Node&&, std::size_t) {});
            // Either call may throw. An unclosed element, for one, cannot be told from an
            // unfinished document until finish().
            reader.feed(c.document);
            reader.finish();
            ADD_FAILURE() << "read without error";
        } catch (const XmlFailure& failure) {
            EXPECT_EQ(failure.kind(), c.kind) << failure.what();
        }
    }
}

// What the receiver throws stops the reading and reaches the caller unchanged.
TEST(XmlStream, PassesOnWhatTheReceiverThrows) {
    // Deliberately a type other than XmlFailure, so wrapping it in the reader's own error would
    // fail the test.
    StreamReader reader({"root"}, [](Node&&, std::size_t) { throw std::length_error("enough"); });
    EXPECT_THROW(reader.feed("<root><a/><b/></root>"), std::length_error);
}

}  // namespace
}  // namespace quarrix::xml
