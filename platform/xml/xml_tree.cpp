/*
 * Parses XML with pugixml and copies the result into a tree of plain Node values that own their
 * strings, so the pugixml document can go away when parse returns. parse copies the root element
 * itself, then copyChildren recurses below it, dropping namespace prefixes from element and
 * attribute names on the way. The depth check in copyChildren bounds that recursion and with it
 * the later one in allText.
 */
#include "platform/xml/xml_tree.h"

#include <pugixml.hpp>

namespace quarrix::xml {

namespace {

std::string_view localName(std::string_view name) {
    const auto colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

void copyChildren(const pugi::xml_node& from, Node& to, int depth) {
    // parse passes 1 for the root, so depth is the level of the element being filled: level 200
    // passes, level 201 throws even when that element is empty.
    if (depth > maxDepth) throw XmlFailure("nested too deeply", XmlFailure::Kind::NestedTooDeeply);
    for (const pugi::xml_node& child : from.children()) {
        const auto type = child.type();
        if (type == pugi::node_pcdata || type == pugi::node_cdata) {
            // Neighbouring runs are joined: text "a", a CDATA section "b" and text "c" arrive as
            // three pugixml nodes and leave as one text node "abc".
            if (!to.children.empty() && to.children.back().isText()) {
                to.children.back().text += child.value();
            } else {
                Node text;
                text.text = child.value();
                to.children.push_back(std::move(text));
            }
        } else if (type == pugi::node_element) {
            Node element;
            element.name = localName(child.name());
            for (const pugi::xml_attribute& attribute : child.attributes())
                element.attributes.emplace_back(localName(attribute.name()), attribute.value());
            copyChildren(child, element, depth + 1);
            to.children.push_back(std::move(element));
        }
    }
}

}  // namespace

const std::string* Node::attribute(std::string_view wanted) const {
    // Keys have lost their prefixes, so two attributes that differed only in prefix share a key
    // and the first in document order wins.
    for (const auto& [key, value] : attributes)
        if (key == wanted) return &value;
    return nullptr;
}

const Node* Node::child(std::string_view wanted) const {
    for (const auto& node : children)
        if (node.name == wanted) return &node;
    return nullptr;
}

std::string Node::allText() const {
    if (isText()) return text;
    std::string out;
    for (const auto& node : children) out += node.allText();
    return out;
}

Node parse(std::string_view document) {
    // No parse_doctype: a DOCTYPE with its internal subset is skipped, never interpreted.
    constexpr unsigned options = pugi::parse_cdata | pugi::parse_escapes | pugi::parse_eol |
                                 pugi::parse_wconv_attribute | pugi::parse_ws_pcdata;
    pugi::xml_document parsed;
    const pugi::xml_parse_result result =
        parsed.load_buffer(document.data(), document.size(), options, pugi::encoding_auto);
    if (!result) throw XmlFailure(result.description());
    const pugi::xml_node root = parsed.document_element();
    if (!root) throw XmlFailure("no document element");
    Node top;
    top.name = localName(root.name());
    for (const pugi::xml_attribute& attribute : root.attributes())
        top.attributes.emplace_back(localName(attribute.name()), attribute.value());
    copyChildren(root, top, 1);
    return top;
}

}  // namespace quarrix::xml
