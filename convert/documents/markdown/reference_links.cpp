#include "convert/documents/markdown/reference_links.h"

#include "convert/documents/markdown/text_lines.h"
#include "platform/text/text.h"

namespace quarrix::MarkdownOps {

namespace {

constexpr std::size_t none = std::string_view::npos;
// Labels are at most 999 characters long.
constexpr std::size_t longestLabel = 999;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::size_t skipBlanks(std::string_view text, std::size_t position) {
    while (position < text.size() && isBlank(text[position])) ++position;
    return position;
}

// The end of a bracketed label opening at `open` ("[" in `text`): the offset of its "]", or none
// when it holds an unescaped "[", is too long, or never closes.
std::size_t labelEnd(std::string_view text, std::size_t open) {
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

bool isEscaped(std::string_view text, std::size_t position) {
    std::size_t backslashes = 0;
    while (position > backslashes && text[position - backslashes - 1] == '\\') ++backslashes;
    return backslashes % 2 == 1;
}

// A link destination at `position`: "<…>" or a run without blanks. Its text and end, or none.
std::pair<std::string, std::size_t> destination(std::string_view line, std::size_t position) {
    if (position < line.size() && line[position] == '<') {
        const auto close = line.find('>', position + 1);
        if (close == none || line.substr(position + 1, close - position - 1).find('<') != none) return {{}, none};
        return {std::string(line.substr(position + 1, close - position - 1)), close + 1};
    }
    std::size_t end = position;
    while (end < line.size() && !isBlank(line[end]) && static_cast<unsigned char>(line[end]) > 0x20) ++end;
    if (end == position) return {{}, none};
    return {std::string(line.substr(position, end - position)), end};
}

// Whether `text` from `position` is a link title, alone with blanks after it.
bool isTitleLine(std::string_view text, std::size_t position) {
    position = skipBlanks(text, position);
    if (position >= text.size()) return false;
    const char open = text[position];
    const char close = open == '(' ? ')' : open;
    if (open != '"' && open != '\'' && open != '(') return false;
    for (std::size_t end = position + 1; end < text.size(); ++end) {
        if (text[end] == '\\') {
            ++end;
        } else if (text[end] == close) {
            return skipBlanks(text, end + 1) == text.size();
        }
    }
    return false;
}

// Whether the "(" at `open` may start an inline link's destination and title. Only a plain
// destination followed by something that is neither a title nor ")" rules it out ("(not a link)"),
// leaving the label before it to be a shortcut reference. The scan stops at the next "[", so the
// scans of a line's brackets never overlap.
bool mayBeInlineLink(std::string_view text, std::size_t open) {
    std::size_t position = skipBlanks(text, open + 1);
    if (position >= text.size() || text[position] == '<') return true;
    while (position < text.size() && !isBlank(text[position]) && static_cast<unsigned char>(text[position]) > 0x20 &&
           text[position] != ')' && text[position] != '[') {
        position += text[position] == '\\' ? 2 : 1;
    }
    if (position >= text.size() || !isBlank(text[position])) return true;
    position = skipBlanks(text, position);
    return position >= text.size() || std::string_view("\"'()\n[").find(text[position]) != none;
}

}  // namespace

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
    return text::foldCase(collapsed);
}

std::size_t ReferenceLinks::readDefinition(const std::vector<std::string_view>& lines, std::size_t index) {
    const std::string_view line = lines[index];
    std::size_t position = 0;
    while (position < line.size() && position < 3 && line[position] == ' ') ++position;
    if (position >= line.size() || line[position] != '[') return 0;
    const std::size_t close = labelEnd(line, position);
    if (close == none || close + 1 >= line.size() || line[close + 1] != ':') return 0;
    const std::string label = normalizedLabel(line.substr(position + 1, close - position - 1));
    if (label.empty()) return 0;
    std::size_t taken = 1;
    std::string_view rest = line.substr(close + 2);
    std::size_t start = skipBlanks(rest, 0);
    if (start == rest.size()) {
        // The target may stand on the next line.
        if (index + 1 >= lines.size() || trimBlanks(lines[index + 1]).empty()) return 0;
        rest = lines[index + 1];
        start = skipBlanks(rest, 0);
        taken = 2;
    }
    const auto [target, end] = destination(rest, start);
    if (end == none) return 0;
    const std::size_t after = skipBlanks(rest, end);
    if (after < rest.size()) {
        if (after == end || !isTitleLine(rest, after)) return 0;
    } else if (index + taken < lines.size() && isTitleLine(lines[index + taken], 0)) {
        ++taken;  // the title on a line of its own
    }
    m_targets.emplace(label, target);
    return taken;
}

std::string ReferenceLinks::rewrite(std::string_view text) const {
    if (m_targets.empty() || text.find('[') == none) return std::string(text);
    std::string out;
    std::size_t copied = 0;
    for (std::size_t open = text.find('['); open != none; open = text.find('[', open + 1)) {
        if (open < copied || isEscaped(text, open)) continue;
        const std::size_t close = labelEnd(text, open);
        if (close == none) continue;
        std::string_view label = text.substr(open + 1, close - open - 1);
        std::size_t end = close + 1;
        if (end < text.size() && text[end] == '[') {
            const std::size_t second = labelEnd(text, end);
            if (second != none && second > end + 1) label = text.substr(end + 1, second - end - 1);
            if (second != none) end = second + 1;
        } else if (end < text.size() && text[end] == '(' && mayBeInlineLink(text, end)) {
            continue;  // an inline link, which the line rules have already written out
        }
        const auto found = m_targets.find(normalizedLabel(label));
        if (found == m_targets.end()) continue;
        const bool isImage = open > 0 && text[open - 1] == '!' && !isEscaped(text, open - 1);
        out.append(text, copied, (isImage ? open - 1 : open) - copied);
        out.append(text, open + 1, close - open - 1);
        if (!isImage) out += " (" + found->second + ")";
        copied = end;
    }
    out.append(text, copied);
    return out;
}

}  // namespace quarrix::MarkdownOps
