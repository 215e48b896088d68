// An XML document read in pieces as they arrive (from an archive entry being inflated), handing
// over the elements below a chosen path one whole subtree at a time: a document of any length is
// held one such element at a time, never whole. The rules are those of `parse`: no DTD is read,
// a document that declares entities is refused, nothing beyond the five predefined entities and
// character references is expanded, nothing is fetched, and elements nested deeper than maxDepth
// make the document unreadable.
#pragma once

#include "platform/xml/xml_tree.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quarrix::xml {

class StreamReader {
public:
    // `path` names elements by their local names from the document element down ({"document",
    // "body"}). The elements of the path are entered, not held; every other element whose
    // parent is on the path is handed to `onElement` as soon as its end tag has been read, with
    // all it holds, and with the depth of its parent on the path (1: a child of the document
    // element). A document element of another name hands over nothing.
    StreamReader(std::vector<std::string> path, std::function<void(Node&&, std::size_t parentDepth)> onElement);
    ~StreamReader();
    StreamReader(const StreamReader&) = delete;
    StreamReader& operator=(const StreamReader&) = delete;

    // The next piece of the document. Throws XmlFailure, and passes on what `onElement` throws.
    void feed(std::string_view bytes);
    // The document has ended: throws XmlFailure when it is incomplete.
    void finish();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace quarrix::xml
