#include "convert/documents/markdown/reference_links.h"

#include "convert/documents/markdown/text_lines.h"
#include "platform/text/text.h"

namespace quarrix::MarkdownOps {

namespace {

constexpr std::size_t none = std::string_view::npos;
// Labels are at most 999 characters long.
constexpr std::size_t longestLabel = 999;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The lines of a paragraph from one line on, each ended by a line feed, joined only as far as
// the reader asks: a definition reads a line or a few, and joining the whole rest of the
// paragraph for each of a run of definitions would be quadratic. A blank line ends the text.
class ParagraphText {
public:
    ParagraphText(const std::vector<std::string_view>& lines, std::size_t first) : m_lines(lines), m_next(first) {}

    bool has(std::size_t position) {
        while (position >= m_text.size() && readLine()) {
        }
        return position < m_text.size();
    }
    // The character at `position`, or 0 past the end.
    char at(std::size_t position) { return has(position) ? m_text[position] : '\0'; }
    std::string_view slice(std::size_t from, std::size_t to) const {
        return std::string_view(m_text).substr(from, to - from);
    }
    std::size_t skipBlanks(std::size_t position) {
        while (isBlank(at(position))) ++position;
        return position;
    }
    // Past blanks and at most one line ending.
    std::size_t skipSpace(std::size_t position) {
        position = skipBlanks(position);
        return at(position) == '\n' ? skipBlanks(position + 1) : position;
    }
    // How many lines the text up to `end` touches.
    std::size_t linesBefore(std::size_t end) const {
        std::size_t count = 0;
        for (std::size_t position = 0; position < end; ++position) count += m_text[position] == '\n';
        return count;
    }

private:
    bool readLine() {
        if (m_next >= m_lines.size() || trimBlanks(m_lines[m_next]).empty()) return false;
        m_text += m_lines[m_next++];
        m_text += '\n';
        return true;
    }

    const std::vector<std::string_view>& m_lines;
    std::size_t m_next;
    std::string m_text;
};

}  // namespace

std::size_t linkLabelEnd(std::string_view text, std::size_t open) {
    for (std::size_t position = open + 1; position < text.size() && position - open <= longestLabel + 1; ++position) {
        const char c = text[position];
        if (c == '\\') {
            ++position;
        } else if (c == '[') {
            return none;
        } else if (c == ']') {
            return position;
        }
    }
    return none;
}

std::string normalizedLabel(std::string_view label) {
    std::string collapsed;
    for (const char c : trimBlanks(label)) {
        const bool isSpace = isBlank(c) || c == '\n';
        if (isSpace) {
            if (!collapsed.empty() && collapsed.back() != ' ') collapsed += ' ';
        } else {
            collapsed += c;
        }
    }
    if (!collapsed.empty() && collapsed.back() == ' ') collapsed.pop_back();
    return text::foldCase(collapsed);
}

std::size_t ReferenceLinks::readDefinition(const std::vector<std::string_view>& lines, std::size_t index) {
    ParagraphText text(lines, index);
    std::size_t position = 0;
    while (position < 3 && text.at(position) == ' ') ++position;
    if (text.at(position) != '[') return 0;
    // The label, which may run over lines.
    const std::size_t open = position;
    std::size_t close = none;
    for (position = open + 1; text.has(position) && position - open <= longestLabel + 1; ++position) {
        const char c = text.at(position);
        if (c == '\\') {
            ++position;
        } else if (c == '[') {
            return 0;
        } else if (c == ']') {
            close = position;
            break;
        }
    }
    if (close == none || text.at(close + 1) != ':') return 0;
    const std::string label = normalizedLabel(text.slice(open + 1, close));
    if (label.empty()) return 0;

    // The target, on this line or the next: "<…>" on one line, or a run without blanks whose
    // parentheses pair up.
    position = text.skipSpace(close + 2);
    std::string target;
    if (text.at(position) == '<') {
        std::size_t end = position + 1;
        while (text.has(end) && text.at(end) != '>' && text.at(end) != '<' && text.at(end) != '\n')
            end += text.at(end) == '\\' && text.at(end + 1) != '\n' ? 2 : 1;
        if (text.at(end) != '>') return 0;
        target = text.slice(position + 1, end);
        position = end + 1;
    } else {
        std::size_t end = position;
        int depth = 0;
        for (char c = text.at(end); static_cast<unsigned char>(c) > 0x20; c = text.at(end)) {
            if (c == '\\' && isAsciiPunctuation(text.at(end + 1))) {
                end += 2;
                continue;
            }
            if (c == '(') ++depth;
            if (c == ')' && depth-- == 0) break;
            ++end;
        }
        if (end == position || depth > 0) return 0;
        target = text.slice(position, end);
        position = end;
    }

    // The definition ends with its target's line, or with a title's, which may start on the
    // next line and run over several; a title that fails on the target's own line spoils it.
    const std::size_t afterTarget = position;
    std::size_t end = text.skipBlanks(afterTarget);
    end = text.at(end) == '\n' ? end + 1 : none;
    const std::size_t title = text.skipSpace(afterTarget);
    const char mark = text.at(title);
    if (title > afterTarget && (mark == '"' || mark == '\'' || mark == '(')) {
        const char closing = mark == '(' ? ')' : mark;
        std::size_t quote = title + 1;
        while (text.has(quote) && text.at(quote) != closing && !(mark == '(' && text.at(quote) == '('))
            quote += text.at(quote) == '\\' ? 2 : 1;
        if (text.at(quote) == closing) {
            const std::size_t after = text.skipBlanks(quote + 1);
            if (text.at(after) == '\n') end = after + 1;
        }
    }
    if (end == none) return 0;
    m_targets.emplace(label, std::move(target));
    return text.linesBefore(end);
}

const std::string* ReferenceLinks::target(std::string_view label) const {
    const auto found = m_targets.find(normalizedLabel(label));
    return found == m_targets.end() ? nullptr : &found->second;
}

}  // namespace quarrix::MarkdownOps
