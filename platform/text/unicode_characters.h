// Character-level services over UTF-8 text: decoding one code point, Unicode character classes,
// and UTF-16 offsets, which is how stored offsets and lengths of styled text are
// measured. Invalid UTF-8 is read as U+FFFD one byte at a time, so no input can stall a scan.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/text/text.h"  // utf16Length

namespace quarrix::text {

// Decodes the code point at `position` and advances `position` past it (at least one byte).
char32_t nextCodePoint(std::string_view text, std::size_t& position);

// Appends `codePoint` as UTF-8; surrogates and values above U+10FFFF become U+FFFD.
void appendCodePoint(std::string& text, char32_t codePoint);

// The White_Space property: exactly what "\s" matches in our regular expressions, and what
// "white space and line breaks" means when trimming or splitting words.
bool isWhiteSpace(char32_t codePoint);

// A decimal digit of any script (general category Nd): what "\d" matches in our regular
// expressions.
bool isDecimalDigit(char32_t codePoint);

// Unicode punctuation (general categories P*) or an ASCII symbol; used where flanking rules of
// inline Markdown need "punctuation".
bool isPunctuation(char32_t codePoint);

// Letters, marks and numbers of every script (general categories L*, M* and N*).
bool isAlphanumeric(char32_t codePoint);

// The UTF-8 byte offset of the given UTF-16 offset, clamped to the end of `text`. An offset
// inside a surrogate pair is moved to the start of that character.
std::size_t utf8Offset(std::string_view text, std::size_t utf16Offset);

// `text` without leading and trailing white space (White_Space property).
std::string_view trimWhiteSpace(std::string_view text);

}  // namespace quarrix::text
