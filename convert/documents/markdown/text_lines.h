// Small line helpers shared by the Markdown readers and writers.
#pragma once

#include "platform/text/unicode_characters.h"

#include <string>
#include <string_view>
#include <vector>

namespace quarrix::MarkdownOps {

// "\r\n" and lone "\r" become "\n".
inline std::string normalizeLineBreaks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t index = 0; index < text.size(); ++index) {
        if (text[index] == '\r') {
            out += '\n';
            if (index + 1 < text.size() && text[index + 1] == '\n') ++index;
        } else {
            out += text[index];
        }
    }
    return out;
}

// The pieces between line feeds; views into `text`, which must outlive them. An empty text is
// one empty line, as splitting always gives one more piece than there are separators.
inline std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (true) {
        const auto end = text.find('\n', start);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(start));
            return lines;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

// The characters a backslash can escape in Markdown.
inline bool isAsciiPunctuation(char c) {
    return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') || (c >= '{' && c <= '~');
}

// Without spaces and tabs at both ends.
inline std::string_view trimBlanks(std::string_view text) {
    const auto begin = text.find_first_not_of(" \t");
    if (begin == std::string_view::npos) return {};
    const auto end = text.find_last_not_of(" \t");
    return text.substr(begin, end - begin + 1);
}

// The end of the run of white space (as "\s" matches it: Unicode White_Space) at `position`.
inline std::size_t whiteSpaceEnd(std::string_view text, std::size_t position = 0) {
    while (position < text.size()) {
        std::size_t next = position;
        if (!text::isWhiteSpace(text::nextCodePoint(text, next))) break;
        position = next;
    }
    return position;
}

// Runs of three or more line feeds become two.
inline std::string collapseBlankLines(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t run = 0;
    for (const char c : text) {
        if (c == '\n') {
            if (++run > 2) continue;
        } else {
            run = 0;
        }
        out += c;
    }
    return out;
}

}  // namespace quarrix::MarkdownOps
