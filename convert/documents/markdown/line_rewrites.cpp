#include "convert/documents/markdown/line_rewrites.h"

#include "convert/documents/markdown/text_lines.h"
#include "platform/text/unicode_characters.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>

namespace quarrix::MarkdownOps {

namespace {

constexpr std::size_t none = std::string_view::npos;

// The first character at or after a position that passes a test. Asked from positions that never
// go back, it reuses its last answer while that still holds, so the questions of a whole line
// read each character about once.
template <typename Test>
class NextMatching {
public:
    NextMatching(std::string_view text, Test test) : m_text(text), m_test(std::move(test)) {}

    // The offset of that character, or none. `from` must be the start of a character.
    std::size_t find(std::size_t from) {
        if (m_hasAnswer && from >= m_from && from <= m_answer) return m_answer;
        m_from = from;
        m_answer = none;
        m_hasAnswer = true;
        for (std::size_t position = from; position < m_text.size();) {
            const std::size_t start = position;
            if (m_test(text::nextCodePoint(m_text, position))) {
                m_answer = start;
                break;
            }
        }
        return m_answer;
    }

private:
    std::string_view m_text;
    Test m_test;
    bool m_hasAnswer = false;
    std::size_t m_from = 0;
    std::size_t m_answer = none;
};

auto is(char32_t wanted) {
    return [wanted](char32_t c) { return c == wanted; };
}

struct Replacement {
    std::size_t end = 0;  // just after the match
    std::string text;
};

// Every match replaced, leftmost first, none overlapping, as a regular expression's "replace
// all" does: `match(position)` tries the pattern at a `first` character and gives the match's
// end and its replacement.
template <typename Match>
std::string replaceMatches(std::string_view text, char first, Match&& match) {
    std::string out;
    std::size_t copied = 0;
    for (std::size_t position = text.find(first); position != none;) {
        if (std::optional<Replacement> found = match(position)) {
            out.append(text.substr(copied, position - copied));
            out += found->text;
            copied = found->end;
            position = text.find(first, found->end);
        } else {
            position = text.find(first, position + 1);
        }
    }
    out.append(text.substr(copied));
    return out;
}

// "\s+#+\s*$": the closing hashes of a heading, with the blanks before and after them. The line
// is cut into runs of blanks, of "#" and of anything else; only its last three runs matter.
std::string withoutClosingHashes(std::string_view line) {
    enum class Kind { Blank, Hash, Other };
    struct Run {
        Kind kind = Kind::Other;
        std::size_t start = 0;
    };
    std::array<Run, 3> runs;  // the latest runs, oldest first
    std::size_t count = 0;
    for (std::size_t position = 0; position < line.size();) {
        const std::size_t start = position;
        const char32_t c = text::nextCodePoint(line, position);
        const Kind kind = c == U'#' ? Kind::Hash : text::isWhiteSpace(c) ? Kind::Blank : Kind::Other;
        if (count > 0 && runs[count - 1].kind == kind) continue;
        if (count == runs.size()) {
            runs[0] = runs[1];
            runs[1] = runs[2];
            --count;
        }
        runs[count++] = Run{kind, start};
    }
    std::size_t end = count;
    if (end > 0 && runs[end - 1].kind == Kind::Blank) --end;
    if (end < 2 || runs[end - 1].kind != Kind::Hash || runs[end - 2].kind != Kind::Blank) return std::string(line);
    return std::string(line.substr(0, runs[end - 2].start));
}

// The first occurrence of `needle` at or after a position; like NextMatching, asked from
// positions that never go back, it reads the text about once.
class NextText {
public:
    NextText(std::string_view text, std::string_view needle) : m_text(text), m_needle(needle) {}
    std::size_t find(std::size_t from) {
        if (m_hasAnswer && from >= m_from && (m_answer == none || from <= m_answer)) return m_answer;
        m_from = from;
        m_answer = m_text.find(m_needle, from);
        m_hasAnswer = true;
        return m_answer;
    }

private:
    std::string_view m_text;
    std::string_view m_needle;
    bool m_hasAnswer = false;
    std::size_t m_from = 0;
    std::size_t m_answer = none;
};

bool isHtmlBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

}  // namespace

// Raw HTML as Markdown knows it, at a "<":
//   (?:<!--(?:-?>|[\s\S]*?-->)|<!\[CDATA\[[\s\S]*?\]\]>|<![A-Za-z][^>]*>|<\?[\s\S]*?\?>
//   |</[A-Za-z][A-Za-z0-9-]*\s*>|<[A-Za-z][A-Za-z0-9-]*(?:\s+[A-Za-z_:][A-Za-z0-9_.:-]*
//   (?:\s*=\s*(?:[^\s"'=<>`]+|'[^']*'|"[^"]*"))?)*\s*/?>)
// with \s the HTML blanks (space, tab, line feed, vertical tab, form feed, carriage return),
// replaced by nothing. Anything else with a "<" — "a < b", "<3", an address that is no automatic
// link — is text and stays.
class HtmlTagFinder::Scanner {
public:
    explicit Scanner(std::string_view line)
        : m_line(line), m_commentEnd(line, "-->"), m_cdataEnd(line, "]]>"), m_instructionEnd(line, "?>"),
          m_close(line, is(U'>')), m_doubleQuote(line, is(U'"')), m_singleQuote(line, is(U'\'')) {}

    // The end of the tag starting at `start`, or none.
    std::size_t end(std::size_t start) {
        const std::string_view rest = m_line.substr(start);
        if (rest.starts_with("<!-->")) return start + 5;
        if (rest.starts_with("<!--->")) return start + 6;
        if (rest.starts_with("<!--")) return after(m_commentEnd.find(start + 4), 3);
        if (rest.starts_with("<![CDATA[")) return after(m_cdataEnd.find(start + 9), 3);
        if (rest.starts_with("<!")) return rest.size() > 2 && isLetter(rest[2]) ? after(m_close.find(start + 3), 1) : none;
        if (rest.starts_with("<?")) return after(m_instructionEnd.find(start + 2), 2);
        if (rest.starts_with("</")) {
            std::size_t position = name(start + 2);
            if (position == none) return none;
            position = blanks(position);
            return position < m_line.size() && m_line[position] == '>' ? position + 1 : none;
        }
        std::size_t position = name(start + 1);
        if (position == none) return none;
        while (true) {
            const std::size_t afterBlanks = blanks(position);
            if (afterBlanks == position || afterBlanks >= m_line.size() || !isNameStart(m_line[afterBlanks])) break;
            position = afterBlanks + 1;
            while (position < m_line.size() && isNameCharacter(m_line[position])) ++position;
            const std::size_t equals = blanks(position);
            if (equals < m_line.size() && m_line[equals] == '=') {
                if (const std::size_t valueEnd = value(blanks(equals + 1)); valueEnd != none) position = valueEnd;
            }
        }
        position = blanks(position);
        if (position < m_line.size() && m_line[position] == '/') ++position;
        return position < m_line.size() && m_line[position] == '>' ? position + 1 : none;
    }

private:
    static bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    static bool isNameStart(char c) { return isLetter(c) || c == '_' || c == ':'; }
    static bool isNameCharacter(char c) {
        return isNameStart(c) || (c >= '0' && c <= '9') || c == '.' || c == '-';
    }
    static std::size_t after(std::size_t found, std::size_t length) { return found == none ? none : found + length; }

    std::size_t blanks(std::size_t position) const {
        while (position < m_line.size() && isHtmlBlank(m_line[position])) ++position;
        return position;
    }
    // A tag name at `position`: its end, or none.
    std::size_t name(std::size_t position) const {
        if (position >= m_line.size() || !isLetter(m_line[position])) return none;
        ++position;
        while (position < m_line.size() && (isLetter(m_line[position]) || (m_line[position] >= '0' && m_line[position] <= '9') ||
                                            m_line[position] == '-'))
            ++position;
        return position;
    }
    // An attribute value at `position`: its end, or none.
    std::size_t value(std::size_t position) {
        if (position >= m_line.size()) return none;
        const char c = m_line[position];
        if (c == '"') return after(m_doubleQuote.find(position + 1), 1);
        if (c == '\'') return after(m_singleQuote.find(position + 1), 1);
        std::size_t end = position;
        while (end < m_line.size() && !isHtmlBlank(m_line[end]) &&
               std::string_view("\"'=<>`").find(m_line[end]) == std::string_view::npos)
            ++end;
        return end == position ? none : end;
    }

    std::string_view m_line;
    NextText m_commentEnd;
    NextText m_cdataEnd;
    NextText m_instructionEnd;
    NextMatching<decltype(is(U'>'))> m_close;
    NextMatching<decltype(is(U'"'))> m_doubleQuote;
    NextMatching<decltype(is(U'\''))> m_singleQuote;
};

HtmlTagFinder::HtmlTagFinder(std::string_view text) : m_scanner(std::make_unique<Scanner>(text)) {}
HtmlTagFinder::~HtmlTagFinder() = default;
std::size_t HtmlTagFinder::end(std::size_t start) { return m_scanner->end(start); }

namespace {

std::string withoutTags(std::string_view line) {
    HtmlTagFinder tags(line);
    return replaceMatches(line, '<', [&](std::size_t start) -> std::optional<Replacement> {
        if (start > 0 && line[start - 1] == '\\') return std::nullopt;
        const std::size_t end = tags.end(start);
        if (end == none) return std::nullopt;
        return Replacement{end, {}};
    });
}

// Where a pattern's "$" may stand: the end of the text, or just before one line-ending character
// that ends it (vertical tab, form feed, U+0085, U+2028, U+2029; line feeds were split off).
bool isAtEnd(std::string_view text, std::size_t position) {
    if (position >= text.size()) return true;
    std::size_t next = position;
    const char32_t c = text::nextCodePoint(text, next);
    const bool isLineEnd = c == 0x0B || c == 0x0C || c == 0x0D || c == 0x85 || c == 0x2028 || c == 0x2029;
    return isLineEnd && next == text.size();
}

// "^\s{0,3}#{1,6}\s+" replaced by nothing: a heading marker.
std::string withoutHeadingMarker(std::string_view line) {
    std::size_t position = 0;
    for (int blanks = 0; blanks <= 3; ++blanks) {
        std::size_t next = position;
        if (position >= line.size() || !text::isWhiteSpace(text::nextCodePoint(line, next))) break;
        if (blanks == 3) return std::string(line);  // a fourth blank: indented too far
        position = next;
    }
    const std::size_t hashes = line.find_first_not_of('#', position);
    const std::size_t count = (hashes == none ? line.size() : hashes) - position;
    if (count < 1 || count > 6 || hashes == none) return std::string(line);
    const std::size_t end = whiteSpaceEnd(line, hashes);
    if (end == hashes) return std::string(line);
    return std::string(line.substr(end));
}

// "^(\s*)>\s?" replaced by "$1": a quote marker, the indent kept.
std::string withoutQuoteMarker(std::string_view line) {
    const std::size_t indent = whiteSpaceEnd(line);
    if (indent >= line.size() || line[indent] != '>') return std::string(line);
    std::size_t end = indent + 1;
    if (end < line.size()) {
        std::size_t next = end;
        if (text::isWhiteSpace(text::nextCodePoint(line, next))) end = next;
    }
    return std::string(line.substr(0, indent)).append(line.substr(end));
}

// "^(\s*)[-*+]\s+" followed by one of `boxes` and "\s+" (or by nothing when there are none) replaced by
// "$1" and `marker`: a task or a bullet item.
std::string withItemMarker(std::string_view line, std::initializer_list<std::string_view> boxes,
                           std::string_view marker) {
    const std::size_t indent = whiteSpaceEnd(line);
    if (indent >= line.size() || (line[indent] != '-' && line[indent] != '*' && line[indent] != '+'))
        return std::string(line);
    std::size_t end = whiteSpaceEnd(line, indent + 1);
    if (end == indent + 1) return std::string(line);
    if (boxes.size() > 0) {
        const std::string_view rest = line.substr(end);
        const auto box = std::find_if(boxes.begin(), boxes.end(), [&](std::string_view box) { return rest.starts_with(box); });
        if (box == boxes.end()) return std::string(line);
        const std::size_t afterBox = end + box->size();
        end = whiteSpaceEnd(line, afterBox);
        if (end == afterBox) return std::string(line);
    }
    return std::string(line.substr(0, indent)).append(marker).append(line.substr(end));
}

// One cell of a delimiter row at `position`: "\s*:?-{3,}:?\s*". Its end, or none.
std::size_t delimiterCellEnd(std::string_view text, std::size_t position) {
    position = whiteSpaceEnd(text, position);
    if (position < text.size() && text[position] == ':') ++position;
    const std::size_t dashes = position;
    while (position < text.size() && text[position] == '-') ++position;
    if (position - dashes < 3) return none;
    if (position < text.size() && text[position] == ':') ++position;
    return whiteSpaceEnd(text, position);
}

}  // namespace

bool isTableDelimiter(std::string_view trimmed) {
    if (trimmed.find('|') == none) return false;
    std::size_t position = trimmed.starts_with('|') ? 1 : 0;
    position = delimiterCellEnd(trimmed, position);
    if (position == none) return false;
    while (position < trimmed.size() && trimmed[position] == '|') {
        const std::size_t cellEnd = delimiterCellEnd(trimmed, position + 1);
        if (cellEnd == none) break;
        position = cellEnd;
    }
    if (position < trimmed.size() && trimmed[position] == '|') ++position;
    return isAtEnd(trimmed, position);
}

bool isHorizontalRule(std::string_view trimmed) {
    if (trimmed.empty() || (trimmed[0] != '-' && trimmed[0] != '*' && trimmed[0] != '_')) return false;
    const char mark = trimmed[0];
    std::size_t position = 1;
    int repeats = 0;
    while (true) {
        const std::size_t next = whiteSpaceEnd(trimmed, position);
        if (next >= trimmed.size() || trimmed[next] != mark) break;
        position = next + 1;
        ++repeats;
    }
    return repeats >= 2 && isAtEnd(trimmed, position);
}

std::string rewriteBlockMarkers(std::string_view line) {
    std::string text = withoutHeadingMarker(line);
    text = withoutClosingHashes(text);
    text = withoutQuoteMarker(text);
    text = withItemMarker(text, {"[x]", "[X]"}, "☑ ");
    text = withItemMarker(text, {"[ ]"}, "☐ ");
    return withItemMarker(text, {}, "• ");
}

std::string removeHtmlTags(std::string_view text) { return withoutTags(text); }

std::size_t htmlTagEnd(std::string_view text) {
    if (text.empty() || text[0] != '<') return none;
    return HtmlTagFinder(text).end(0);
}

}  // namespace quarrix::MarkdownOps
