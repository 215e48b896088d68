#include "convert/documents/markdown/inline_markdown_reader.h"

#include "convert/documents/markdown/html_entities.h"
#include "convert/documents/markdown/line_rewrites.h"
#include "convert/documents/markdown/reference_links.h"
#include "convert/documents/markdown/text_lines.h"
#include "platform/text/unicode_characters.h"

#include <array>
#include <algorithm>
#include <optional>
#include <unordered_map>
#include <vector>

namespace quarrix::MarkdownOps {

namespace {

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiAlphanumeric(char c) { return isAsciiLetter(c) || (c >= '0' && c <= '9'); }

// The character reference at `position` ("&amp;", "&#65;"): its text and length, or nothing.
std::optional<std::pair<std::string, std::size_t>> referenceAt(std::string_view text, std::size_t position) {
    // References are short: looking further for the ";" would read the rest of a line of many
    // "&" once for each of them.
    constexpr std::size_t longestReference = 39;
    const auto semicolon = text.substr(position, longestReference).find(';');
    if (semicolon == std::string_view::npos || semicolon < 2) return std::nullopt;
    const auto reference = text.substr(position, semicolon + 1);
    if (reference.find('&', 1) != std::string_view::npos) return std::nullopt;
    std::string decoded = decodeEntities(reference);
    if (decoded == reference) return std::nullopt;
    return std::pair{std::move(decoded), reference.size()};
}

// A link target as it reads: backslash escapes and character references decoded.
std::string decodedTarget(std::string_view target) {
    std::string out;
    for (std::size_t position = 0; position < target.size();) {
        const char c = target[position];
        if (c == '\\' && position + 1 < target.size() && isAsciiPunctuation(target[position + 1])) {
            out += target[position + 1];
            position += 2;
        } else if (const auto reference = c == '&' ? referenceAt(target, position) : std::nullopt) {
            out += reference->first;
            position += reference->second;
        } else {
            out += c;
            ++position;
        }
    }
    return out;
}

// The end (just past ">") of the automatic link at the "<" at `start`, or npos: an absolute URI
// ("<https://a.b/c>", "<ftp://x>", "<m2:abc>") or an e-mail address. Neither may hold a "<", so
// the reading of one never passes the next.
std::size_t automaticLinkEnd(std::string_view text, std::size_t start) {
    constexpr std::size_t none = std::string_view::npos;
    std::size_t position = start + 1;
    if (position < text.size() && isAsciiLetter(text[position])) {
        std::size_t scheme = position + 1;
        while (scheme < text.size() && (isAsciiAlphanumeric(text[scheme]) || text[scheme] == '+' ||
                                        text[scheme] == '.' || text[scheme] == '-'))
            ++scheme;
        const std::size_t length = scheme - position;
        if (length >= 2 && length <= 32 && scheme < text.size() && text[scheme] == ':') {
            std::size_t end = scheme + 1;
            while (end < text.size() && static_cast<unsigned char>(text[end]) > 0x20 && text[end] != '<' &&
                   text[end] != '>' && text[end] != 0x7F)
                ++end;
            if (end < text.size() && text[end] == '>') return end + 1;
        }
    }
    const auto isLocalCharacter = [](char c) {
        return isAsciiAlphanumeric(c) || std::string_view(".!#$%&'*+/=?^_`{|}~-").find(c) != std::string_view::npos;
    };
    while (position < text.size() && isLocalCharacter(text[position])) ++position;
    if (position == start + 1 || position >= text.size() || text[position] != '@') return none;
    const std::size_t domain = ++position;
    while (position < text.size() && (isAsciiAlphanumeric(text[position]) || text[position] == '.' || text[position] == '-'))
        ++position;
    if (position == domain || position >= text.size() || text[position] != '>') return none;
    return position + 1;
}

enum class NodeKind { Text, Delimiter, LinkOpener, ImageOpener };

struct Node {
    NodeKind kind = NodeKind::Text;
    std::string text;          // Text: its characters; openers: "[" or "![" until used
    char delimiter = 0;        // '*', '_' or '~'
    std::size_t length = 0;    // the run's original length
    std::size_t remaining = 0; // characters of the run not used as markers
    bool canOpen = false;
    bool canClose = false;
    // Openers: where the text inside the bracket starts, and whether another bracket opened
    // after it (then the text holds a bracket and cannot be a reference's label).
    std::size_t textStart = 0;
    bool hasBracketAfter = false;
    // Delimiters still in play form a list in line order, so searches skip spent ones; 0 ends it
    // (node 0 is a text sentinel, never a delimiter).
    std::size_t previousDelimiter = 0;
    std::size_t nextDelimiter = 0;
};

// The code point before `position` (a space at the start), for flanking tests.
char32_t previousCodePoint(std::string_view text, std::size_t position) {
    if (position == 0) return U' ';
    std::size_t start = position - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    std::size_t probe = start;
    return text::nextCodePoint(text, probe);
}

char32_t codePointAt(std::string_view text, std::size_t position) {
    if (position >= text.size()) return U' ';
    return text::nextCodePoint(text, position);
}

// An inline link's "(destination "title")": where it ends (just past ")") and its destination.
struct InlineLink {
    std::size_t end = 0;
    std::string_view destination;
};

class Reader {
public:
    Reader(std::string_view line, const ReferenceLinks* references)
        : m_line(line), m_references(references), m_tags(line) {}
    std::string read();

private:
    void appendText(std::string_view text);
    void readDelimiterRun();
    bool readCodeSpan();
    void readAngleBracket();
    void closeBracket();
    std::optional<InlineLink> inlineLink(std::size_t position);
    std::optional<std::string_view> referenceTarget(const Node& opener, std::size_t closer);
    void processEmphasis(std::size_t bottom);
    void removeDelimiter(std::size_t index);
    std::optional<std::size_t> closingBackticks(std::size_t after, std::size_t length);

    std::string_view m_line;
    const ReferenceLinks* m_references;
    HtmlTagFinder m_tags;
    std::size_t m_position = 0;
    std::vector<Node> m_nodes;
    std::vector<std::size_t> m_openers;  // unused "[" and "![" nodes, innermost last
    std::size_t m_lastLinkOpener = 0;    // the opener of the last link formed (0: none)
    std::size_t m_lastDelimiter = 0;     // the end of the delimiter list (0: empty)
    // Where each length of backquote run starts, found once per line: looking for a closing run
    // by scanning ahead from every opening one would be quadratic on lines full of backquotes.
    std::optional<std::unordered_map<std::size_t, std::vector<std::size_t>>> m_backtickRuns;
    // Characters that link destinations may still scan. A line of many "[a](b" would otherwise
    // rescan its whole rest for every "]"; past this budget brackets simply stay text.
    std::size_t m_linkScanBudget = 0;
};

void Reader::appendText(std::string_view text) {
    if (m_nodes.empty() || m_nodes.back().kind != NodeKind::Text) m_nodes.push_back(Node{});
    m_nodes.back().text += text;
}

void Reader::readDelimiterRun() {
    const char delimiter = m_line[m_position];
    const std::size_t start = m_position;
    while (m_position < m_line.size() && m_line[m_position] == delimiter) ++m_position;
    const std::size_t length = m_position - start;
    const char32_t before = previousCodePoint(m_line, start);
    const char32_t after = codePointAt(m_line, m_position);
    const bool isBeforeSpace = text::isWhiteSpace(before);
    const bool isAfterSpace = text::isWhiteSpace(after);
    const bool isBeforePunctuation = text::isPunctuation(before);
    const bool isAfterPunctuation = text::isPunctuation(after);
    const bool isLeftFlanking = !isAfterSpace && (!isAfterPunctuation || isBeforeSpace || isBeforePunctuation);
    const bool isRightFlanking = !isBeforeSpace && (!isBeforePunctuation || isAfterSpace || isAfterPunctuation);

    Node node;
    node.kind = NodeKind::Delimiter;
    node.text = std::string(length, delimiter);
    node.delimiter = delimiter;
    node.length = node.remaining = length;
    if (delimiter == '_') {
        node.canOpen = isLeftFlanking && (!isRightFlanking || isBeforePunctuation);
        node.canClose = isRightFlanking && (!isLeftFlanking || isAfterPunctuation);
    } else {
        node.canOpen = isLeftFlanking;
        node.canClose = isRightFlanking;
    }
    // Strikethrough takes runs of one or two tildes only.
    if (delimiter == '~' && length > 2) node.canOpen = node.canClose = false;
    const std::size_t index = m_nodes.size();
    node.previousDelimiter = m_lastDelimiter;
    if (m_lastDelimiter != 0) m_nodes[m_lastDelimiter].nextDelimiter = index;
    m_lastDelimiter = index;
    m_nodes.push_back(std::move(node));
}

std::optional<std::size_t> Reader::closingBackticks(std::size_t after, std::size_t length) {
    if (!m_backtickRuns) {
        m_backtickRuns.emplace();
        for (std::size_t position = 0; position < m_line.size();) {
            if (m_line[position] != '`') {
                ++position;
                continue;
            }
            const std::size_t start = position;
            while (position < m_line.size() && m_line[position] == '`') ++position;
            (*m_backtickRuns)[position - start].push_back(start);
        }
    }
    const auto runs = m_backtickRuns->find(length);
    if (runs == m_backtickRuns->end()) return std::nullopt;
    const auto next = std::upper_bound(runs->second.begin(), runs->second.end(), after);
    if (next == runs->second.end()) return std::nullopt;
    return *next;
}

bool Reader::readCodeSpan() {
    const std::size_t start = m_position;
    std::size_t open = 0;
    while (start + open < m_line.size() && m_line[start + open] == '`') ++open;
    if (const auto close = closingBackticks(start, open)) {
        std::string_view content = m_line.substr(start + open, *close - start - open);
        if (content.size() >= 2 && content.front() == ' ' && content.back() == ' ' &&
            content.find_first_not_of(' ') != std::string_view::npos) {
            content = content.substr(1, content.size() - 2);
        }
        appendText(content);
        m_position = *close + open;
        return true;
    }
    // No closing run of the same length: the backquotes are literal.
    appendText(m_line.substr(start, open));
    m_position = start + open;
    return false;
}

// The inline link's "(destination "title")" at `position`, or nothing.
std::optional<InlineLink> Reader::inlineLink(std::size_t position) {
    const std::size_t start = position;
    const auto result = [&](std::optional<InlineLink> link) {
        const std::size_t scanned = std::min(position, m_line.size()) - start;
        m_linkScanBudget -= std::min(m_linkScanBudget, scanned);
        return link;
    };
    if (m_linkScanBudget == 0) return std::nullopt;
    // Blanks around the destination and title may include a line ending: a paragraph's lines
    // are joined, and none of them is blank, so this never crosses more than one.
    const auto skipSpaces = [&](std::size_t at) {
        while (at < m_line.size() && (m_line[at] == ' ' || m_line[at] == '\t' || m_line[at] == '\n')) ++at;
        return at;
    };
    if (position >= m_line.size() || m_line[position] != '(') return result(std::nullopt);
    position = skipSpaces(position + 1);
    InlineLink link;
    if (position < m_line.size() && m_line[position] == '<') {
        // "<…>" holds neither "<" nor a line ending; unclosed, it is no destination at all.
        const std::size_t destination = ++position;
        while (position < m_line.size() && m_line[position] != '>') {
            if (m_line[position] == '<' || m_line[position] == '\n') return result(std::nullopt);
            position += m_line[position] == '\\' && position + 1 < m_line.size() ? 2 : 1;
        }
        if (position >= m_line.size()) return result(std::nullopt);
        link.destination = m_line.substr(destination, position - destination);
        ++position;
    } else {
        const std::size_t destination = position;
        int depth = 0;
        while (position < m_line.size()) {
            const char c = m_line[position];
            if (c == '\\' && position + 1 < m_line.size() && isAsciiPunctuation(m_line[position + 1])) {
                position += 2;
                continue;
            }
            if (c == ' ' || c == '\t' || static_cast<unsigned char>(c) < 0x20) break;
            if (c == '(') ++depth;
            if (c == ')') {
                if (depth == 0) break;
                --depth;
            }
            ++position;
        }
        if (depth != 0) return result(std::nullopt);
        link.destination = m_line.substr(destination, position - destination);
    }
    const std::size_t afterDestination = position;
    position = skipSpaces(position);
    if (position < m_line.size() && position > afterDestination &&
        (m_line[position] == '"' || m_line[position] == '\'' || m_line[position] == '(')) {
        const char open = m_line[position];
        const char close = open == '(' ? ')' : open;
        ++position;
        while (position < m_line.size() && m_line[position] != close) {
            if (open == '(' && m_line[position] == '(') return result(std::nullopt);
            position += m_line[position] == '\\' && position + 1 < m_line.size() ? 2 : 1;
        }
        if (position >= m_line.size()) return result(std::nullopt);
        position = skipSpaces(position + 1);
    }
    if (position >= m_line.size() || m_line[position] != ')') return result(std::nullopt);
    link.end = position + 1;
    return result(link);
}

// The target of the reference link whose text closes at `closer` ("]"): "[text][label]",
// "[label][]" or "[label]" with a defined label. On success, the reading goes on past the
// label it used.
std::optional<std::string_view> Reader::referenceTarget(const Node& opener, std::size_t closer) {
    if (!m_references) return std::nullopt;
    std::string_view label;
    std::size_t end = closer + 1;
    bool isFollowedByLabel = false;
    if (end < m_line.size() && m_line[end] == '[') {
        if (const std::size_t close = linkLabelEnd(m_line, end); close != std::string_view::npos) {
            isFollowedByLabel = close > end + 1;
            label = m_line.substr(end + 1, close - end - 1);
            end = close + 1;
        }
    }
    // "[text][]" and "[text]" are labelled by their text, when that could be a label.
    if (!isFollowedByLabel) {
        if (opener.hasBracketAfter || closer - opener.textStart > 999) return std::nullopt;
        label = m_line.substr(opener.textStart, closer - opener.textStart);
    }
    const std::string* target = m_references->target(label);
    if (!target) return std::nullopt;
    m_position = end;
    return *target;
}

void Reader::closeBracket() {
    const std::size_t closer = m_position++;
    if (m_openers.empty()) {
        appendText("]");
        return;
    }
    const std::size_t opener = m_openers.back();
    m_openers.pop_back();
    const bool isImage = m_nodes[opener].kind == NodeKind::ImageOpener;
    // Links do not nest: a "[" before the opener of a finished link can no longer open one.
    if (!isImage && opener < m_lastLinkOpener) {
        appendText("]");
        return;
    }
    std::string_view target;
    if (const auto link = inlineLink(m_position)) {
        target = link->destination;
        m_position = link->end;
    } else if (const auto reference = referenceTarget(m_nodes[opener], closer)) {
        target = *reference;
    } else {
        appendText("]");
        return;
    }
    processEmphasis(opener);
    m_nodes[opener].text.clear();
    // A link reads as its text and its target in parentheses; an image as its text alone, and so
    // does a link to a place in the same page ("#section"), which no reader of the text can follow.
    if (isImage) return;
    m_lastLinkOpener = opener;
    if (!target.empty() && !target.starts_with('#')) appendText(" (" + decodedTarget(target) + ")");
}

// "<": an automatic link, which reads as its address, or raw HTML, which goes; else text.
void Reader::readAngleBracket() {
    const std::size_t start = m_position;
    if (const std::size_t end = automaticLinkEnd(m_line, start); end != std::string_view::npos) {
        appendText(decodeEntities(m_line.substr(start + 1, end - start - 2)));
        m_position = end;
    } else if (const std::size_t tagEnd = m_tags.end(start); tagEnd != std::string_view::npos) {
        m_position = tagEnd;
    } else {
        appendText("<");
        ++m_position;
    }
}

void Reader::removeDelimiter(std::size_t index) {
    Node& node = m_nodes[index];
    if (node.previousDelimiter != 0) m_nodes[node.previousDelimiter].nextDelimiter = node.nextDelimiter;
    if (node.nextDelimiter != 0) {
        m_nodes[node.nextDelimiter].previousDelimiter = node.previousDelimiter;
    } else {
        m_lastDelimiter = node.previousDelimiter;
    }
    node.previousDelimiter = node.nextDelimiter = 0;
}

void Reader::processEmphasis(std::size_t bottom) {
    // Where the search for an opener may stop early, per delimiter, closer length mod 3 and
    // whether the closer could open: this keeps long runs of unmatched markers linear.
    std::array<std::array<std::array<std::size_t, 2>, 3>, 3> openersBottom{};
    for (auto& byLength : openersBottom) {
        for (auto& byOpen : byLength) byOpen.fill(bottom);
    }
    const auto slot = [](char delimiter) { return delimiter == '*' ? 0 : delimiter == '_' ? 1 : 2; };

    std::size_t closer = m_lastDelimiter;
    while (closer > bottom && m_nodes[closer].previousDelimiter > bottom) closer = m_nodes[closer].previousDelimiter;
    if (closer <= bottom) closer = 0;
    while (closer != 0) {
        Node& closing = m_nodes[closer];
        if (!closing.canClose) {
            closer = closing.nextDelimiter;
            continue;
        }
        auto& limit = openersBottom[slot(closing.delimiter)][closing.length % 3][closing.canOpen ? 1 : 0];
        std::size_t found = 0;
        for (std::size_t index = closing.previousDelimiter; index > limit; index = m_nodes[index].previousDelimiter) {
            const Node& opening = m_nodes[index];
            if (!opening.canOpen || opening.delimiter != closing.delimiter) continue;
            if (closing.delimiter == '~') {
                if (opening.length != closing.length) continue;
            } else if ((opening.canClose || closing.canOpen) && (opening.length + closing.length) % 3 == 0 &&
                       !(opening.length % 3 == 0 && closing.length % 3 == 0)) {
                continue;
            }
            found = index;
            break;
        }
        if (found == 0) {
            limit = std::max(closing.previousDelimiter, bottom);
            const std::size_t next = closing.nextDelimiter;
            if (!closing.canOpen) removeDelimiter(closer);
            closer = next;
            continue;
        }
        Node& opening = m_nodes[found];
        const std::size_t used = closing.delimiter == '~'                              ? closing.remaining
                                 : (opening.remaining >= 2 && closing.remaining >= 2) ? 2
                                                                                      : 1;
        opening.remaining -= used;
        closing.remaining -= used;
        // Delimiters between the pair can no longer match anything.
        while (opening.nextDelimiter != closer) removeDelimiter(opening.nextDelimiter);
        if (opening.remaining == 0) removeDelimiter(found);
        if (closing.remaining == 0) {
            const std::size_t next = closing.nextDelimiter;
            removeDelimiter(closer);
            closer = next;
        }
    }
    while (m_lastDelimiter > bottom) removeDelimiter(m_lastDelimiter);
}

std::string Reader::read() {
    // The node list starts with a sentinel so that "bottom" can always name a node.
    m_nodes.push_back(Node{});
    m_linkScanBudget = 4 * m_line.size() + 65536;
    std::size_t textStart = 0;
    const auto flushText = [&] {
        if (m_position > textStart) appendText(m_line.substr(textStart, m_position - textStart));
    };
    while (m_position < m_line.size()) {
        const char c = m_line[m_position];
        if (c == '\\' && m_position + 1 < m_line.size() && isAsciiPunctuation(m_line[m_position + 1])) {
            flushText();
            appendText(m_line.substr(m_position + 1, 1));
            m_position += 2;
        } else if (c == '`') {
            flushText();
            readCodeSpan();
        } else if (c == '*' || c == '_' || c == '~') {
            flushText();
            readDelimiterRun();
        } else if (c == '[' || (c == '!' && m_position + 1 < m_line.size() && m_line[m_position + 1] == '[')) {
            flushText();
            Node node;
            node.kind = c == '[' ? NodeKind::LinkOpener : NodeKind::ImageOpener;
            node.text = c == '[' ? "[" : "![";
            m_position += node.text.size();
            node.textStart = m_position;
            if (!m_openers.empty()) m_nodes[m_openers.back()].hasBracketAfter = true;
            m_openers.push_back(m_nodes.size());
            m_nodes.push_back(std::move(node));
        } else if (c == ']') {
            flushText();
            closeBracket();
        } else if (c == '&') {
            flushText();
            if (const auto reference = referenceAt(m_line, m_position)) {
                appendText(reference->first);
                m_position += reference->second;
            } else {
                appendText("&");
                ++m_position;
            }
        } else if (c == '<') {
            flushText();
            readAngleBracket();
        } else {
            ++m_position;
            continue;
        }
        textStart = m_position;
    }
    flushText();
    processEmphasis(0);

    std::string out;
    out.reserve(m_line.size());
    for (const auto& node : m_nodes) {
        if (node.kind == NodeKind::Delimiter) {
            out.append(node.remaining, node.delimiter);
        } else {
            out += node.text;
        }
    }
    return out;
}

}  // namespace

std::string inlineMarkdownText(std::string_view text, const ReferenceLinks* references) {
    return Reader(text, references).read();
}

}  // namespace quarrix::MarkdownOps
