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
    EXPECT_EQ(decodeWindows1252("\x93""caf\xE9\x94 \x80"), "\u201Ccaf\u00E9\u201D \u20AC");
    EXPECT_EQ(decodeWindows1252("\x81"), "\u0081");  // unassigned bytes pass as C1 controls
}

}  // namespace
}  // namespace quarrix::text
