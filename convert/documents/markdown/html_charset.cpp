/*
 * Moves one position forward through the first 64 KB of a page's raw bytes and collects the
 * charset labels its meta tags give. declaredCharsets decides what starts at each position (a
 * comment, a meta tag, another tag or plain text) and hands tags to an AttributeReader, which
 * advances the same position by reference. metaCharset weighs the attributes of one meta tag and
 * passes a content value on to charsetOfContentType, which can also be called by itself.
 */
#include "convert/documents/markdown/html_charset.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace quarrix::MarkdownOps {

namespace {

// Browsers scan a kilobyte; a page whose head opens with a long comment or script still names its
// charset further on, and reading past the kilobyte costs nothing here.
constexpr std::size_t scanLimit = 64 * 1024;

bool isBlank(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char lowered(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c | 0x20) : c; }

// The prefix must be given in lower case, as the text alone is lowered: "<META" matches "<meta".
// `at` must not lie past the text's end, or the unsigned subtraction would wrap and the loop would
// read outside the text.
bool startsWithCaseless(std::string_view text, std::size_t at, std::string_view prefix) {
    if (text.size() - at < prefix.size()) return false;
    for (std::size_t index = 0; index < prefix.size(); ++index)
        if (lowered(text[at + index]) != prefix[index]) return false;
    return true;
}

struct Attribute {
    std::string name;
    std::string value;
};

// One attribute of a tag at `at`, names and values lowercased, as the web's prescan reads them.
// None at the tag's end ("/" and blanks before it are skipped) or at the text's end.
class AttributeReader {
public:
    // The position is held by reference: once next() has returned none, the caller's own `at`
    // stands on the tag's ">" or at the text's end, and its scan goes on from there.
    AttributeReader(std::string_view text, std::size_t& at) : m_text(text), m_at(at) {}

    std::optional<Attribute> next() {
        while (m_at < m_text.size() && (isBlank(m_text[m_at]) || m_text[m_at] == '/')) ++m_at;
        if (m_at >= m_text.size() || m_text[m_at] == '>') return std::nullopt;
        Attribute attribute;
        while (true) {
            if (m_at >= m_text.size()) return std::nullopt;
            const char c = m_text[m_at];
            // A "=" before any name character belongs to the name itself, so "==x" reads as the
            // name "=" with the value "x".
            if (c == '=' && !attribute.name.empty()) {
                ++m_at;
                return value(std::move(attribute));
            }
            if (isBlank(c)) break;
            if (c == '/' || c == '>') return attribute;
            attribute.name += lowered(c);
            ++m_at;
        }
        while (m_at < m_text.size() && isBlank(m_text[m_at])) ++m_at;
        // Blanks may stand before the "=", as in "charset = x". In "async src=x" the next
        // character is "s" instead: "async" is returned with an empty value, and the position
        // stays on the name that follows.
        if (m_at >= m_text.size() || m_text[m_at] != '=') return attribute;
        ++m_at;
        return value(std::move(attribute));
    }

private:
    std::optional<Attribute> value(Attribute attribute) {
        while (m_at < m_text.size() && isBlank(m_text[m_at])) ++m_at;
        if (m_at >= m_text.size()) return std::nullopt;
        const char first = m_text[m_at];
        if (first == '"' || first == '\'') {
            const auto close = m_text.find(first, m_at + 1);
            // A quote that is never closed swallows the rest of the text. Moving to the end makes
            // further calls return none as well, which also ends the scan in declaredCharsets.
            if (close == std::string_view::npos) {
                m_at = m_text.size();
                return std::nullopt;
            }
            for (std::size_t index = m_at + 1; index < close; ++index) attribute.value += lowered(m_text[index]);
            m_at = close + 1;
            return attribute;
        }
        // "charset=>" has an empty value; the ">" stays unread so that the next call sees the
        // tag's end.
        if (first == '>') return attribute;
        while (m_at < m_text.size() && !isBlank(m_text[m_at]) && m_text[m_at] != '>') attribute.value += lowered(m_text[m_at++]);
        return attribute;
    }

    std::string_view m_text;
    std::size_t& m_at;
};

// The charset a meta element declares, from its attributes: "charset", or "content" together
// with http-equiv="content-type".
std::optional<std::string> metaCharset(std::string_view text, std::size_t& at) {
    AttributeReader reader(text, at);
    std::vector<std::string> seen;
    bool isContentType = false;
    std::optional<std::string> charset;
    bool needsContentType = false;
    while (const auto attribute = reader.next()) {
        // Of several attributes with the same name the first one counts: "charset=a charset=b"
        // gives "a".
        if (std::find(seen.begin(), seen.end(), attribute->name) != seen.end()) continue;
        seen.push_back(attribute->name);
        if (attribute->name == "http-equiv") {
            isContentType = attribute->value == "content-type";
        } else if (attribute->name == "content" && !charset) {
            std::string found = charsetOfContentType(attribute->value);
            if (!found.empty()) {
                charset = std::move(found);
                // A charset found in content is provisional. The http-equiv attribute may stand
                // before or after it, so the check waits until the whole tag has been read.
                needsContentType = true;
            }
        } else if (attribute->name == "charset") {
            // This replaces whatever content gave and needs no http-equiv. A content attribute
            // that comes later is ignored, because `charset` is then set, even if to an empty
            // value.
            charset = attribute->value;
            needsContentType = false;
        }
    }
    if (!charset || charset->empty() || (needsContentType && !isContentType)) return std::nullopt;
    return charset;
}

}  // namespace

std::string charsetOfContentType(std::string_view content) {
    std::size_t at = 0;
    while (true) {
        std::size_t found = std::string_view::npos;
        for (std::size_t index = at; index + 7 <= content.size(); ++index) {
            if (startsWithCaseless(content, index, "charset")) {
                found = index;
                break;
            }
        }
        if (found == std::string_view::npos) return {};
        at = found + 7;
        while (at < content.size() && isBlank(content[at])) ++at;
        // The word may occur with no "=" behind it, and the search then resumes after it. In
        // "charsets; charset=utf-8" the match at 0 is followed by "s", so the one at 10 gives
        // "utf-8".
        if (at >= content.size() || content[at] != '=') continue;
        ++at;
        while (at < content.size() && isBlank(content[at])) ++at;
        if (at >= content.size()) return {};
        const char first = content[at];
        if (first == '"' || first == '\'') {
            const auto close = content.find(first, at + 1);
            if (close == std::string_view::npos) return {};
            return std::string(content.substr(at + 1, close - at - 1));
        }
        std::size_t end = at;
        while (end < content.size() && !isBlank(content[end]) && content[end] != ';') ++end;
        // Letter case is kept as given; labels from meta tags come out lowercased because
        // AttributeReader lowered the value before.
        return std::string(content.substr(at, end - at));
    }
}

std::vector<std::string> declaredCharsets(std::string_view bytes) {
    const std::string_view text = bytes.substr(0, std::min(bytes.size(), scanLimit));
    std::vector<std::string> labels;
    for (std::size_t at = 0; at < text.size();) {
        if (text.compare(at, 4, "<!--") == 0) {
            // Searching from at + 2 lets the opening dashes close the comment too: in "<!-->" the
            // "-->" is found at 2, and the scan resumes at 5.
            const auto end = text.find("-->", at + 2);
            if (end == std::string_view::npos) break;
            at = end + 3;
        } else if (startsWithCaseless(text, at, "<meta") && at + 5 < text.size() && (isBlank(text[at + 5]) || text[at + 5] == '/')) {
            // Passes "<meta" and the separator after it. Requiring that separator sends
            // "<metadata" to the branch for other tags.
            at += 6;
            if (auto charset = metaCharset(text, at)) labels.push_back(std::move(*charset));
        } else if (text[at] == '<' && at + 1 < text.size() &&
                   (isLetter(text[at + 1]) || (text[at + 1] == '/' && at + 2 < text.size() && isLetter(text[at + 2])))) {
            if (startsWithCaseless(text, at, "<body") || startsWithCaseless(text, at, "</head")) break;
            // Another tag: its attributes are read past, so that a value holding "<meta" is no tag.
            while (at < text.size() && !isBlank(text[at]) && text[at] != '>') ++at;
            AttributeReader reader(text, at);
            while (reader.next()) {
            }
            // The position may already be at the end, when the tag or one of its quotes was never
            // closed.
            if (at < text.size()) ++at;  // the ">"
        } else if (text[at] == '<' && at + 1 < text.size() && (text[at + 1] == '!' || text[at + 1] == '/' || text[at + 1] == '?')) {
            const auto end = text.find('>', at);
            if (end == std::string_view::npos) break;
            at = end + 1;
        } else {
            ++at;
        }
    }
    return labels;
}

}  // namespace quarrix::MarkdownOps
