#include "convert/documents/text/text_ops.h"

namespace quarrix::TextOps {

namespace {

// Unicode's White_Space characters: what a reader sees as a gap between words.
bool isWhiteSpace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// The code point at text[index], advancing index; a malformed byte counts as one non-space
// character so that a stray byte never merges or splits words.
char32_t nextCodePoint(std::string_view text, std::size_t& index) {
    const auto lead = static_cast<unsigned char>(text[index++]);
    int length = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : -1;
    if (length <= 0) return length == 0 ? lead : 0xFFFD;
    char32_t value = lead & (0x3F >> length);
    for (int i = 0; i < length; ++i) {
        if (index >= text.size() || (static_cast<unsigned char>(text[index]) & 0xC0) != 0x80) return 0xFFFD;
        value = (value << 6) | (static_cast<unsigned char>(text[index++]) & 0x3F);
    }
    return value;
}

}  // namespace

std::size_t wordCount(std::string_view utf8Text) {
    std::size_t count = 0;
    bool isInWord = false;
    for (std::size_t index = 0; index < utf8Text.size();) {
        const bool isSpace = isWhiteSpace(nextCodePoint(utf8Text, index));
        if (!isSpace && !isInWord) ++count;
        isInWord = !isSpace;
    }
    return count;
}

}  // namespace quarrix::TextOps
