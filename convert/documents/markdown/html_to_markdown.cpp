#include "convert/documents/markdown/html_to_markdown.h"

#include "convert/documents/markdown/html_entities.h"
#include "convert/documents/markdown/styled_text.h"
#include "convert/documents/markdown/text_lines.h"
#include "platform/text/unicode_characters.h"

#include <optional>
#include <vector>

namespace quarrix::MarkdownOps {

namespace {

// Deeper lists than this are written at this depth: each item's indentation would otherwise grow
// with the nesting, and a page of unclosed <ul> tags could make the output quadratic in size.
constexpr std::size_t maximumListIndentLevels = 32;

bool equalsIgnoringAsciiCase(std::string_view text, std::string_view lowercase) {
    if (text.size() != lowercase.size()) return false;
    for (std::size_t index = 0; index < text.size(); ++index) {
        const char c = text[index];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c | 0x20) : c) != lowercase[index]) return false;
    }
    return true;
}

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

bool isAsciiAlphanumeric(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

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

bool isParagraphLike(std::string_view name) {
    return name == "p" || name == "section" || name == "article" || name == "header" || name == "footer" ||
           name == "main" || name == "figure" || name == "address";
}

class Converter {
public:
    std::string run(std::string_view html);

private:
    void handleTag(std::string_view tag);
    void handleText(std::string_view text);
    void newline();
    void blankLine();
    std::string finish();
    // Right after a blockquote's "> ": the block that opens the quote (a paragraph, a heading, a
    // list) must start on the marker's line instead of leaving the marker alone above it.
    bool isAtQuoteMarker() const { return m_quoteMarkerEnd && *m_quoteMarkerEnd == m_out.size(); }

    std::string m_out;
    int m_skipDepth = 0;
    int m_preformattedDepth = 0;
    int m_codeDepth = 0;
    std::vector<bool> m_lists;  // true: numbered
    std::vector<std::optional<std::string>> m_links;
    bool m_isInCell = false;
    bool m_hasHeaderRow = false;
    std::size_t m_cellCount = 0;
    std::optional<std::size_t> m_quoteMarkerEnd;
    // Offsets of the line feeds written for <br>: their two spaces are a hard line break that
    // the final clean-up of trailing blanks must keep.
    std::vector<std::size_t> m_hardBreaks;
};

void Converter::newline() {
    if (isAtQuoteMarker()) return;
    if (!m_out.empty() && m_out.back() != '\n') m_out += '\n';
}

void Converter::blankLine() {
    if (m_isInCell || m_out.empty() || isAtQuoteMarker()) return;
    while (!m_out.empty() && m_out.back() == ' ') m_out.pop_back();
    while (!m_out.ends_with("\n\n")) m_out += '\n';
}

std::string Converter::run(std::string_view html) {
    const std::size_t lastClose = html.rfind('>');
    std::size_t position = 0;
    while (position < html.size()) {
        if (html.compare(position, 4, "<!--") == 0) {
            const auto end = html.find("-->", position + 4);
            position = end == std::string_view::npos ? html.size() : end + 3;
        } else if (html[position] == '<' && lastClose != std::string_view::npos && lastClose > position) {
            const auto close = html.find('>', position + 1);
            handleTag(html.substr(position + 1, close - position - 1));
            position = close + 1;
        } else {
            auto end = html.find('<', position + 1);
            if (end == std::string_view::npos) end = html.size();
            if (m_skipDepth == 0) handleText(html.substr(position, end - position));
            position = end;
        }
    }
    return finish();
}

void Converter::handleText(std::string_view raw) {
    std::string text = decodeEntities(raw);
    if (m_preformattedDepth >= 1) {
        m_out += text;
        return;
    }
    std::string collapsed;
    collapsed.reserve(text.size());
    for (std::size_t position = 0; position < text.size();) {
        const std::size_t start = position;
        if (text::isWhiteSpace(text::nextCodePoint(text, position))) {
            std::size_t next = position;
            while (next < text.size()) {
                std::size_t probe = next;
                if (!text::isWhiteSpace(text::nextCodePoint(text, probe))) break;
                next = probe;
            }
            collapsed += ' ';
            position = next;
        } else {
            collapsed.append(text, start, position - start);
        }
    }
    std::string_view run = collapsed;
    if (m_out.empty() || m_out.back() == '\n' || m_out.back() == ' ' || m_out.back() == '[') {
        const auto first = run.find_first_not_of(' ');
        run = first == std::string_view::npos ? std::string_view{} : run.substr(first);
    }
    // Code keeps its characters: a backslash inside backquotes would show up literally.
    m_out += m_codeDepth > 0 ? std::string(run) : escape(run);
}

void Converter::handleTag(std::string_view tag) {
    const bool isClosing = !tag.empty() && tag[0] == '/';
    const std::string name = tagName(tag);
    if (isSkippedElement(name)) {
        if (isClosing) {
            if (m_skipDepth > 0) --m_skipDepth;
        } else {
            ++m_skipDepth;
        }
        return;
    }
    if (m_skipDepth > 0) return;

    if (isHeading(name)) {
        blankLine();
        if (!isClosing) {
            m_out.append(static_cast<std::size_t>(name[1] - '0'), '#');
            m_out += ' ';
        }
    } else if (isParagraphLike(name)) {
        blankLine();
    } else if (name == "div" || name == "dl" || name == "dt" || name == "dd") {
        if (!m_isInCell) newline();
    } else if (name == "br") {
        if (m_isInCell) {
            m_out += ' ';
        } else {
            m_out += "  \n";
            m_hardBreaks.push_back(m_out.size() - 1);
        }
    } else if (name == "hr") {
        blankLine();
        m_out += "---";
        blankLine();
    } else if (name == "strong" || name == "b") {
        m_out += "**";
    } else if (name == "em" || name == "i") {
        m_out += '*';
    } else if (name == "del" || name == "s" || name == "strike") {
        m_out += "~~";
    } else if (name == "code") {
        if (m_preformattedDepth == 0) {
            m_out += '`';
            m_codeDepth = isClosing ? std::max(m_codeDepth - 1, 0) : m_codeDepth + 1;
        }
    } else if (name == "a") {
        if (isClosing) {
            if (!m_links.empty()) {
                if (const auto target = m_links.back()) m_out += "](" + *target + ")";
                m_links.pop_back();
            }
        } else {
            auto target = attribute("href", tag);
            if (target && target->empty()) target.reset();  // href="" links nowhere
            if (target) m_out += '[';
            m_links.push_back(std::move(target));
        }
    } else if (name == "img") {
        if (!isClosing) {
            if (const auto source = attribute("src", tag)) {
                m_out += "![" + attribute("alt", tag).value_or("") + "](" + *source + ")";
            }
        }
    } else if (name == "ul" || name == "ol") {
        if (isClosing) {
            if (!m_lists.empty()) m_lists.pop_back();
            if (m_lists.empty()) blankLine();
        } else {
            if (m_lists.empty()) {
                blankLine();
            } else {
                newline();
            }
            m_lists.push_back(name == "ol");
        }
    } else if (name == "li") {
        if (!isClosing) {
            newline();
            const bool isNumbered = !m_lists.empty() && m_lists.back();
            const std::size_t levels = std::min(m_lists.empty() ? 0 : m_lists.size() - 1, maximumListIndentLevels);
            m_out.append(levels * (isNumbered ? 3 : 2), ' ');
            m_out += isNumbered ? "1. " : "- ";
        }
    } else if (name == "pre") {
        if (isClosing) {
            blankLine();
            newline();
            m_out += "```";
            blankLine();
            --m_preformattedDepth;
        } else {
            blankLine();
            m_out += "```\n";
            ++m_preformattedDepth;
        }
    } else if (name == "blockquote") {
        m_quoteMarkerEnd.reset();
        blankLine();
        if (!isClosing) {
            m_out += "> ";
            m_quoteMarkerEnd = m_out.size();
        }
    } else if (name == "table") {
        blankLine();
        m_hasHeaderRow = false;
    } else if (name == "tr") {
        if (isClosing) {
            if (!m_hasHeaderRow && m_cellCount > 0) {
                m_out += "\n|";
                for (std::size_t cell = 0; cell < m_cellCount; ++cell) m_out += " --- |";
                m_hasHeaderRow = true;
            }
            // A row's cells are counted once: stray closing tags must not repeat its delimiter row.
            m_cellCount = 0;
        } else {
            newline();
            m_out += '|';
            m_cellCount = 0;
        }
    } else if (name == "td" || name == "th") {
        if (isClosing) {
            m_out += " |";
            ++m_cellCount;
            m_isInCell = false;
        } else {
            m_out += ' ';
            m_isInCell = true;
        }
    }
}

std::string Converter::finish() {
    // Runs of three or more line feeds become two, carrying the hard-break offsets along.
    std::string collapsed;
    collapsed.reserve(m_out.size());
    std::vector<std::size_t> hardBreaks;
    auto nextBreak = m_hardBreaks.begin();
    std::size_t run = 0;
    for (std::size_t index = 0; index < m_out.size(); ++index) {
        const char c = m_out[index];
        const bool isHardBreak = nextBreak != m_hardBreaks.end() && *nextBreak == index;
        if (isHardBreak) ++nextBreak;
        if (c == '\n') {
            if (++run > 2) continue;
        } else {
            run = 0;
        }
        if (isHardBreak) hardBreaks.push_back(collapsed.size());
        collapsed += c;
    }

    // Spaces and tabs before a line feed go, except the two of a hard line break.
    std::string cleaned;
    cleaned.reserve(collapsed.size());
    nextBreak = hardBreaks.begin();
    std::size_t blanks = 0;
    for (std::size_t index = 0; index < collapsed.size(); ++index) {
        const char c = collapsed[index];
        if (c == ' ' || c == '\t') {
            ++blanks;
            continue;
        }
        if (c == '\n') {
            const bool isHardBreak = nextBreak != hardBreaks.end() && *nextBreak == index;
            if (isHardBreak) ++nextBreak;
            if (isHardBreak) cleaned += "  ";
        } else {
            cleaned.append(collapsed, index - blanks, blanks);
        }
        blanks = 0;
        cleaned += c;
    }
    cleaned.append(collapsed, collapsed.size() - blanks, blanks);

    std::string result(text::trimWhiteSpace(cleaned));
    if (!result.empty()) result += '\n';
    return result;
}

}  // namespace

std::string fromHTML(std::string_view html) { return Converter().run(html); }

}  // namespace quarrix::MarkdownOps
