// XML documents from outside (word-processor files) read into a plain tree. The parser never
// reads a DTD, never expands an entity other than the five predefined ones and character
// references, and never fetches anything; documents nested deeper than a fixed depth are refused,
// so every walk over the tree may recurse.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quarrix::xml {

class XmlFailure : public std::runtime_error {
public:
    enum class Kind {
        Malformed,        // not well-formed XML, or a construct this reader refuses (entity declarations)
        NestedTooDeeply,  // elements nested deeper than maxDepth
    };
    explicit XmlFailure(const std::string& detail, Kind kind = Kind::Malformed) : std::runtime_error(detail), m_kind(kind) {}
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

// An element, or a run of character data (an empty name).
struct Node {
    std::string name;  // the local name, without its namespace prefix
    std::string text;  // character data; only for nodes without a name
    std::vector<std::pair<std::string, std::string>> attributes;  // local names
    std::vector<Node> children;

    bool isText() const { return name.empty(); }
    // The value of the attribute of that local name, or nullptr.
    const std::string* attribute(std::string_view localName) const;
    // The first child element of that local name, or nullptr.
    const Node* child(std::string_view localName) const;
    // The character data of this node and all its descendants, in order.
    std::string allText() const;
};

// Elements nested deeper than this make the document unreadable.
inline constexpr int maxDepth = 200;

// The document element of `document`. Character data made only of white space is kept too: a
// lone space in a text run, or the space between two styled spans of a paragraph. Throws
// XmlFailure.
Node parse(std::string_view document);

}  // namespace quarrix::xml
