#include "convert/documents/markdown/list_markers.h"

#include "platform/text/unicode_characters.h"

#include <array>
#include <vector>

namespace quarrix::MarkdownOps {

bool isBulletGlyph(char32_t character) {
    static constexpr std::array<char32_t, 14> glyphs = {U'•', U'◦', U'▪', U'▫', U'●', U'○', U'■',
                                                        U'□', U'–', U'—', U'·', U'-', U'*', U'+'};
    for (const char32_t glyph : glyphs) {
        if (glyph == character) return true;
    }
    return false;
}

namespace {

// The end of the run at `position` of at most `longest` characters that pass `test`, when the
// run is not longer: a bounded repeat ("\\d{1,3}") followed by something the characters never
// are can only match the whole run.
template <typename Test>
std::optional<std::size_t> boundedRunEnd(std::string_view text, std::size_t position, int longest, Test test) {
    int count = 0;
    while (position < text.size()) {
        std::size_t next = position;
        if (!test(text::nextCodePoint(text, next))) break;
        if (++count > longest) return std::nullopt;
        position = next;
    }
    if (count == 0) return std::nullopt;
    return position;
}

bool isCloser(std::string_view text, std::size_t position) {
    return position < text.size() && (text[position] == '.' || text[position] == ')');
}

std::size_t blanksEnd(std::string_view text, std::size_t position, std::string_view blanks) {
    const auto end = text.find_first_not_of(blanks, position);
    return end == std::string_view::npos ? text.size() : end;
}

bool isAsciiLetter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }

bool isRomanLetter(char32_t c) { return c < 0x80 && std::string_view("ivxlcdmIVXLCDM").find(static_cast<char>(c)) != std::string_view::npos; }

// The end of the marker at `start` ("•", "12.", "(a)", "iv)"...) before its blanks, trying the
// kinds in the pattern's order; each gets its turn only when the one before found no blank after
// its marker.
std::optional<std::size_t> markerEnd(std::string_view text, std::size_t start) {
    std::vector<std::size_t> candidates;
    std::size_t position = start;
    if (position < text.size() && isBulletGlyph(text::nextCodePoint(text, position))) candidates.push_back(position);
    const std::size_t afterParenthesis = start < text.size() && text[start] == '(' ? start + 1 : start;
    if (const auto digits = boundedRunEnd(text, afterParenthesis, 3, text::isDecimalDigit); digits && isCloser(text, *digits))
        candidates.push_back(*digits + 1);
    if (const auto letter = boundedRunEnd(text, afterParenthesis, 1, isAsciiLetter); letter && isCloser(text, *letter))
        candidates.push_back(*letter + 1);
    if (const auto roman = boundedRunEnd(text, start, 5, isRomanLetter); roman && isCloser(text, *roman))
        candidates.push_back(*roman + 1);
    for (const std::size_t end : candidates) {
        if (end < text.size() && (text[end] == ' ' || text[end] == '\t')) return end;
    }
    return std::nullopt;
}

}  // namespace

// Matched by hand as the pattern
//   ^[ \t]*(?:(?:[•◦▪▫●○■□–—·\-*+]|\(?\d{1,3}[.)]|\(?[a-zA-Z][.)]|[ivxlcdmIVXLCDM]{1,5}[.)])[ \t]+|\d{1,3}\t+)
// would match it, in one pass: as a regular expression, a long run of blanks overflowed the
// matcher's backtracking stack.
std::optional<std::size_t> listMarkerLength(std::string_view text) {
    const std::size_t start = blanksEnd(text, 0, " \t");
    std::optional<std::size_t> end;
    if (const auto marker = markerEnd(text, start)) {
        end = blanksEnd(text, *marker, " \t");
    } else if (const auto digits = boundedRunEnd(text, start, 3, text::isDecimalDigit);
               digits && *digits < text.size() && text[*digits] == '\t') {
        end = blanksEnd(text, *digits, "\t");
    }
    if (!end) return std::nullopt;
    return text::utf16Length(text.substr(0, *end));
}

}  // namespace quarrix::MarkdownOps
