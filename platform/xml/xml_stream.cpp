#include "platform/xml/xml_stream.h"

#include <expat.h>

#include <exception>

namespace quarrix::xml {

namespace {

std::string_view localName(std::string_view name) {
    const auto colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

}  // namespace

struct StreamReader::State {
    XML_Parser parser = nullptr;
    std::vector<std::string> path;
    std::function<void(Node&&, std::size_t)> onElement;
    int depth = 0;              // of the element being read; the document element is 1
    std::size_t matched = 0;    // how many elements of the path the open elements follow
    Node element;               // the element being built, while `open` holds any
    std::vector<Node*> open;    // its open elements, itself first
    std::exception_ptr failure; // thrown inside a handler: expat's frames must not see it
    bool isNestedTooDeeply = false;
    bool isRefused = false;     // an entity declaration

    ~State() {
        if (parser) XML_ParserFree(parser);
    }

    static State& of(void* data) { return *static_cast<State*>(data); }

    // Runs a handler's work; what it throws stops the parser and is passed on after it returns.
    template <typename Work>
    void guarded(Work&& work) {
        if (failure) return;
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
            XML_StopParser(parser, XML_FALSE);
        }
    }

    void start(std::string_view name, const XML_Char** attributes) {
        ++depth;
        // As in `parse`: the document element and maxDepth levels below it.
        if (depth > maxDepth + 1) {
            isNestedTooDeeply = true;
            XML_StopParser(parser, XML_FALSE);
            return;
        }
        const std::string_view local = localName(name);
        if (open.empty()) {
            // Only the children of the open elements of the path count.
            if (static_cast<std::size_t>(depth) != matched + 1) return;
            if (matched < path.size() && path[matched] == local) {
                ++matched;
                return;
            }
            if (matched == 0) return;  // a document element of another name
            element = Node{};
            fill(element, local, attributes);
            open.push_back(&element);
            return;
        }
        Node& parent = *open.back();
        Node& child = parent.children.emplace_back();
        fill(child, local, attributes);
        open.push_back(&child);
    }

    static void fill(Node& node, std::string_view local, const XML_Char** attributes) {
        node.name = local;
        for (const XML_Char** attribute = attributes; attribute && *attribute; attribute += 2)
            node.attributes.emplace_back(localName(attribute[0]), attribute[1]);
    }

    void end() {
        if (!open.empty()) {
            open.pop_back();
            if (open.empty()) {
                Node done = std::move(element);
                element = Node{};
                onElement(std::move(done), static_cast<std::size_t>(depth - 1));
            }
        }
        --depth;
        if (matched > static_cast<std::size_t>(std::max(depth, 0))) matched = static_cast<std::size_t>(std::max(depth, 0));
    }

    void characters(std::string_view text) {
        if (open.empty()) return;
        Node& node = *open.back();
        if (!node.children.empty() && node.children.back().isText()) {
            node.children.back().text += text;
        } else {
            node.children.emplace_back().text = text;
        }
    }

    void check(XML_Status status) {
        if (failure) std::rethrow_exception(failure);
        if (isNestedTooDeeply) throw XmlFailure("nested too deeply", XmlFailure::Kind::NestedTooDeeply);
        if (isRefused) throw XmlFailure("declares entities");
        if (status == XML_STATUS_ERROR) throw XmlFailure(XML_ErrorString(XML_GetErrorCode(parser)));
    }
};

StreamReader::StreamReader(std::vector<std::string> path, std::function<void(Node&&, std::size_t)> onElement)
    : m_state(std::make_unique<State>()) {
    m_state->path = std::move(path);
    m_state->onElement = std::move(onElement);
    m_state->parser = XML_ParserCreate(nullptr);
    if (!m_state->parser) throw std::bad_alloc();
    XML_Parser parser = m_state->parser;
    XML_SetUserData(parser, m_state.get());
    XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
    XML_SetElementHandler(
        parser,
        [](void* data, const XML_Char* name, const XML_Char** attributes) {
            State& state = State::of(data);
            state.guarded([&] { state.start(name, attributes); });
        },
        [](void* data, const XML_Char*) {
            State& state = State::of(data);
            state.guarded([&] { state.end(); });
        });
    XML_SetCharacterDataHandler(parser, [](void* data, const XML_Char* text, int length) {
        State& state = State::of(data);
        state.guarded([&] { state.characters(std::string_view(text, static_cast<std::size_t>(length))); });
    });
    // An entity that expands to others may expand to gigabytes; documents we read declare none.
    XML_SetEntityDeclHandler(parser, [](void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                                        const XML_Char*, const XML_Char*, const XML_Char*) {
        State& state = State::of(data);
        state.isRefused = true;
        XML_StopParser(state.parser, XML_FALSE);
    });
}

StreamReader::~StreamReader() = default;

void StreamReader::feed(std::string_view bytes) {
    // Expat takes an int's worth at a time.
    constexpr std::size_t most = 1 << 20;
    while (!bytes.empty()) {
        const std::size_t length = std::min(bytes.size(), most);
        m_state->check(XML_Parse(m_state->parser, bytes.data(), static_cast<int>(length), XML_FALSE));
        bytes.remove_prefix(length);
    }
}

void StreamReader::finish() { m_state->check(XML_Parse(m_state->parser, nullptr, 0, XML_TRUE)); }

}  // namespace quarrix::xml
