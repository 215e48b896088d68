#include "convert/documents/markdown/html_tokens.h"

#include "convert/documents/markdown/html_entities.h"
#include "convert/documents/markdown/text_lines.h"
#include "platform/text/unicode_characters.h"

namespace quarrix::MarkdownOps {

namespace {

bool equalsIgnoringAsciiCase(std::string_view text, std::string_view lowercase) {
    if (text.size() != lowercase.size()) return false;
    for (std::size_t index = 0; index < text.size(); ++index) {
        const char c = text[index];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c | 0x20) : c) != lowercase[index]) return false;
    }
    return true;
}

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Whether the "<" at `lessThan` opens a tag, a comment or a declaration: HTML reads a "<" that is
// not followed by a letter, "/" and a letter, "!" or "?" as text ("a < b", "<3", "<=").
bool opensTag(std::string_view html, std::size_t lessThan) {
    if (lessThan + 1 >= html.size()) return false;
    const char next = html[lessThan + 1];
    if (next == '/') return lessThan + 2 < html.size() && isAsciiLetter(html[lessThan + 2]);
    return isAsciiLetter(next) || next == '!' || next == '?';
}

bool isAsciiAlphanumeric(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// The end of a tag that starts at `lessThan`: the first ">" that is not inside a quoted attribute
// value. A quote that is never closed is taken as an ordinary character, so the tag ends at the
// first ">" after all. `lastQuotes` holds the last offset of each quote in the text, which
// answers "is there a closing quote at all" at once and keeps the scan linear.
std::size_t tagEnd(std::string_view html, std::size_t lessThan, std::size_t lastDoubleQuote,
                   std::size_t lastSingleQuote) {
    std::size_t position = lessThan + 1;
    char previous = '\0';  // the last character before `position` that is not a blank
    while (position < html.size()) {
        const char c = html[position];
        if (c == '>') return position;
        if ((c == '"' || c == '\'') && previous == '=') {
            const std::size_t last = c == '"' ? lastDoubleQuote : lastSingleQuote;
            if (last != std::string_view::npos && last > position) {
                position = html.find(c, position + 1) + 1;
                previous = c;
                continue;
            }
            break;
        }
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') previous = c;
        ++position;
    }
    return html.find('>', lessThan + 1);
}

}  // namespace

// The value of the attribute `name` (lowercase) in a tag's text, entities decoded: the first
// match of "NAME\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s>]+))" with letter case ignored, taking the
// double-quoted, single-quoted or bare capture. Matched by hand in one pass: as a regular
// expression, a tag with a long run of blanks overflowed the matcher's backtracking stack.
std::optional<std::string> attribute(std::string_view name, std::string_view tag) {
    for (std::size_t start = 0; start + name.size() <= tag.size(); ++start) {
        if (!equalsIgnoringAsciiCase(tag.substr(start, name.size()), name)) continue;
        std::size_t position = whiteSpaceEnd(tag, start + name.size());
        if (position >= tag.size() || tag[position] != '=') continue;
        position = whiteSpaceEnd(tag, position + 1);
        if (position >= tag.size() || tag[position] == '>') continue;
        const char quote = tag[position];
        if (quote == '"' || quote == '\'') {
            const auto close = tag.find(quote, position + 1);
            if (close != std::string_view::npos) return decodeEntities(tag.substr(position + 1, close - position - 1));
        }
        // Bare, or a quote that is never closed: up to the next blank.
        std::size_t end = position;
        while (end < tag.size()) {
            std::size_t next = end;
            const char32_t c = text::nextCodePoint(tag, next);
            if (c == U'>' || text::isWhiteSpace(c)) break;
            end = next;
        }
        return decodeEntities(tag.substr(position, end - position));
    }
    return std::nullopt;
}

// The lowercased name of a tag's text: after any leading "/", the letters and digits.
std::string tagName(std::string_view tag) {
    std::size_t position = tag.find_first_not_of('/');
    std::string name;
    for (; position < tag.size(); ++position) {
        const char c = tag[position];
        // Non-ASCII letters belong to the name too; such a name matches no rule, as it should.
        if (!isAsciiAlphanumeric(c) && static_cast<unsigned char>(c) < 0x80) break;
        name += (c >= 'A' && c <= 'Z') ? static_cast<char>(c | 0x20) : c;
    }
    return name;
}

bool isSkippedElement(std::string_view name) {
    return name == "script" || name == "style" || name == "head" || name == "title" || name == "noscript" ||
           name == "template" || name == "svg";
}

bool isHeading(std::string_view name) { return name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6'; }

void walkHtml(std::string_view html, HtmlVisitor& visitor) {
    const std::size_t lastClose = html.rfind('>');
    const std::size_t lastDoubleQuote = html.rfind('"');
    const std::size_t lastSingleQuote = html.rfind('\'');
    std::size_t position = 0;
    while (position < html.size()) {
        if (html.compare(position, 4, "<!--") == 0) {
            // "<!-->" and "<!--->" are whole (empty) comments.
            std::size_t end;
            if (html.compare(position + 4, 1, ">") == 0) {
                end = position + 5;
            } else if (html.compare(position + 4, 2, "->") == 0) {
                end = position + 6;
            } else {
                const auto close = html.find("-->", position + 4);
                end = close == std::string_view::npos ? html.size() : close + 3;
            }
            position = end;
        } else if (html[position] == '<' && lastClose != std::string_view::npos && lastClose > position &&
                   opensTag(html, position)) {
            const auto close = tagEnd(html, position, lastDoubleQuote, lastSingleQuote);
            visitor.onTag(html.substr(position + 1, close - position - 1), position);
            position = close + 1;
        } else {
            auto end = html.find('<', position + 1);
            if (end == std::string_view::npos) end = html.size();
            visitor.onText(html.substr(position, end - position));
            position = end;
        }
    }
}

}  // namespace quarrix::MarkdownOps
