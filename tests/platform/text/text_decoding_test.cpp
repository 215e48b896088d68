/*
 * Checks three ways from bytes to UTF-8: by byte order mark or valid UTF-8, as Windows-1252, and
 * by a charset label. Detection gives nullopt for invalid UTF-8, while decoding by label puts
 * U+FFFD in place of bad bytes and keeps nullopt for labels it doesn't know.
 */
#include "platform/text/text_decoding.h"

#include <gtest/gtest.h>

namespace quarrix::text {
namespace {

using namespace std::string_literals;

TEST(TextDecoding, DetectsUtf8AndByteOrderMarks) {
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<std::string> expected;
    };
    // The UTF-32LE mark begins with the UTF-16LE one, FF FE, so the longer must be tried first;
    // otherwise "h" would come out between two NULs. The s suffix keeps the zero bytes in the
    // strings.
    const Case cases[] = {
        {"plain UTF-8", "caf\xC3\xA9", "caf\xC3\xA9"},
        {"UTF-8 mark dropped", "\xEF\xBB\xBFhi", "hi"},
        {"UTF-16LE", "\xFF\xFEh\0i\0"s, "hi"},
        {"UTF-16BE", "\xFE\xFF\0h\0i"s, "hi"},
        {"UTF-32LE", "\xFF\xFE\0\0h\0\0\0"s, "h"},
        {"invalid UTF-8", "caf\xE9", std::nullopt},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decodeDetected(c.bytes), c.expected);
    }
}

TEST(TextDecoding, Windows1252) {
    // The literal is split after \x93 because the c, a and f that follow are hex digits and would
    // join the escape.
    EXPECT_EQ(decodeWindows1252("\x93""caf\xE9\x94 \x80"), "\u201Ccaf\u00E9\u201D \u20AC");
    EXPECT_EQ(decodeWindows1252("\x81"), "\u0081");  // unassigned bytes pass as C1 controls
}

// Labels as web pages write them, read as browsers read them.
TEST(TextDecoding, CharsetsByTheirWebLabels) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* label;
        std::optional<std::string> expected;
    };
    // Labels match without regard to case or surrounding spaces.
    const Case cases[] = {
        {"koi8-r in capitals", "\xF0\xD2\xC9\xD7\xC5\xD4", " KOI8-R ", "Привет"},
        {"latin1 means Windows-1252", "\x80 caf\xE9", "iso-8859-1", "€ café"},
        {"euc-kr reads the Windows superset", "\xB0\xA1\x81\x41", "euc-kr", "가갂"},
        {"gb2312 reads GB18030", "\xD6\xD0\x81\x40", "gb2312", "中丂"},
        {"a UTF-16 label in the text means UTF-8", "caf\xC3\xA9", "utf-16", "café"},
        {"undefined bytes become U+FFFD", "a\xA1" "b", "iso-8859-8", "a\uFFFDb"},
        {"invalid UTF-8 becomes U+FFFD", "caf\xE9!", "utf-8", "caf\uFFFD!"},
        {"unknown label", "abc", "no-such-charset", std::nullopt},
        {"empty label", "abc", " ", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decodeCharset(c.bytes, c.label), c.expected);
    }
}

}  // namespace
}  // namespace quarrix::text
