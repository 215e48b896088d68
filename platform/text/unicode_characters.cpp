/*
 * Decodes and encodes UTF-8 one code point at a time with ICU's macros and tests code points for
 * character classes. nextCodePoint is the decoder under utf8Offset and trimWhiteSpace, which walk
 * forward from byte 0 and cut only at positions it has returned, so neither splits a character.
 * Three of the class tests answer ASCII by plain comparison and ask ICU about the rest. No state
 * is kept between calls.
 */
#include "platform/text/unicode_characters.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

namespace quarrix::text {

// `position` must be below text.size(): the macro reads the byte there without checking.
char32_t nextCodePoint(std::string_view text, std::size_t& position) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    auto index = static_cast<int32_t>(position);
    UChar32 codePoint = 0;
    U8_NEXT_OR_FFFD(bytes, index, length, codePoint);
    position = static_cast<std::size_t>(index);
    return static_cast<char32_t>(codePoint);
}

void appendCodePoint(std::string& text, char32_t codePoint) {
    if (codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) codePoint = 0xFFFD;
    uint8_t buffer[U8_MAX_LENGTH];
    int32_t length = 0;
    UBool isError = false;
    U8_APPEND(buffer, length, U8_MAX_LENGTH, static_cast<UChar32>(codePoint), isError);
    (void)isError;  // cannot fail: the buffer holds any code point
    text.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(length));
}

bool isWhiteSpace(char32_t codePoint) {
    if (codePoint < 0x80) return codePoint == ' ' || (codePoint >= 0x09 && codePoint <= 0x0D);
    return u_hasBinaryProperty(static_cast<UChar32>(codePoint), UCHAR_WHITE_SPACE);
}

bool isDecimalDigit(char32_t codePoint) {
    if (codePoint < 0x80) return codePoint >= '0' && codePoint <= '9';
    return u_isdigit(static_cast<UChar32>(codePoint));
}

bool isPunctuation(char32_t codePoint) {
    if (codePoint < 0x80) {
        // ASCII symbols such as "$", "+" and "|" count here, though u_ispunct, which knows only
        // categories P*, would refuse them.
        return (codePoint >= 0x21 && codePoint <= 0x2F) || (codePoint >= 0x3A && codePoint <= 0x40) ||
               (codePoint >= 0x5B && codePoint <= 0x60) || (codePoint >= 0x7B && codePoint <= 0x7E);
    }
    return u_ispunct(static_cast<UChar32>(codePoint));
}

bool isAlphanumeric(char32_t codePoint) {
    // Marks are included so that a combining accent such as U+0301 does not end a word.
    return (U_GET_GC_MASK(static_cast<UChar32>(codePoint)) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

std::size_t utf8Offset(std::string_view text, std::size_t utf16Offset) {
    std::size_t units = 0;
    std::size_t position = 0;
    while (position < text.size()) {
        std::size_t next = position;
        const auto width = static_cast<std::size_t>(U16_LENGTH(nextCodePoint(text, next)));
        // In "a😀b" offset 2 falls inside the emoji: 1 + 2 > 2 stops the walk at byte 1, while
        // offset 3 gives byte 5.
        if (units + width > utf16Offset) break;
        units += width;
        position = next;
    }
    return position;
}

std::string_view trimWhiteSpace(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t next = begin;
        if (!isWhiteSpace(nextCodePoint(text, next))) break;
        begin = next;
    }
    std::size_t end = begin;
    for (std::size_t position = begin; position < text.size();) {
        // `end` follows the last character that is not white space: for " a b " it goes to 2, then
        // 4, giving bytes 1 to 4. Blank text leaves it at `begin`, so the result is empty.
        if (!isWhiteSpace(nextCodePoint(text, position))) end = position;
    }
    return text.substr(begin, end - begin);
}

}  // namespace quarrix::text
