#include "platform/text/unicode_characters.h"

#include "platform/text/unicode_regex.h"

#include <gtest/gtest.h>

namespace quarrix::text {
namespace {

// The converters classify white space by hand for speed; it must be exactly what "\s" matches.
TEST(UnicodeCharacters, WhiteSpaceAgreesWithRegexClass) {
    const Regex space("^\\s$");
    for (char32_t codePoint = 0; codePoint < 0x3100; ++codePoint) {
        if (codePoint >= 0xD800 && codePoint <= 0xDFFF) continue;
        std::string text;
        appendCodePoint(text, codePoint);
        ASSERT_EQ(isWhiteSpace(codePoint), space.contains(text)) << std::hex << static_cast<unsigned>(codePoint);
    }
}

TEST(UnicodeCharacters, CountsAndOffsetsInUtf16Units) {
    const std::string text = "a\u00E9\U0001F600b";  // 1 + 1 + 2 + 1 units
    EXPECT_EQ(utf16Length(text), 5u);
    EXPECT_EQ(utf8Offset(text, 2), 3u);              // before the emoji
    EXPECT_EQ(utf8Offset(text, 3), 3u);              // inside the pair: start of the emoji
    EXPECT_EQ(utf8Offset(text, 4), 7u);              // after it
    EXPECT_EQ(utf8Offset(text, 99), text.size());
    EXPECT_EQ(utf16Length("\xFF\xFE"), 2u);          // invalid bytes count one each
}

TEST(UnicodeCharacters, TrimsUnicodeWhiteSpace) {
    EXPECT_EQ(trimWhiteSpace("\u3000 \n a b\u00A0\t"), "a b");
    EXPECT_EQ(trimWhiteSpace(" \n "), "");
}

}  // namespace
}  // namespace quarrix::text
