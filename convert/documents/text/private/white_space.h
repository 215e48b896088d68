// White space as text recognition and the text tools see it: Unicode's White_Space characters,
// line breaks included. Malformed UTF-8 bytes count as ordinary characters, so a stray byte
// never merges two words or hides a page's text.
#pragma once

#include <cstddef>
#include <string_view>

namespace quarrix::TextOps::detail {

inline bool isWhiteSpace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// The code point at text[index], advancing index past it; U+FFFD for a malformed sequence.
inline char32_t nextCodePoint(std::string_view text, std::size_t& index) {
    const auto lead = static_cast<unsigned char>(text[index++]);
    const int length = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : -1;
    if (length <= 0) return length == 0 ? lead : 0xFFFD;
    char32_t value = lead & (0x3F >> length);
    for (int i = 0; i < length; ++i) {
        if (index >= text.size() || (static_cast<unsigned char>(text[index]) & 0xC0) != 0x80) return 0xFFFD;
        value = (value << 6) | (static_cast<unsigned char>(text[index++]) & 0x3F);
    }
    return value;
}

// The text without white space at either end.
inline std::string_view trimmed(std::string_view text) {
    std::size_t begin = 0, end = 0;
    bool isFound = false;
    for (std::size_t index = 0; index < text.size();) {
        const std::size_t start = index;
        if (isWhiteSpace(nextCodePoint(text, index))) continue;
        if (!isFound) begin = start;
        isFound = true;
        end = index;
    }
    return isFound ? text.substr(begin, end - begin) : std::string_view();
}

}  // namespace quarrix::TextOps::detail
