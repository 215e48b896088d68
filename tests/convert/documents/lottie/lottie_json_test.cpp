// The engine's JSON writer and reader.
#include "convert/documents/lottie/lottie_ops.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quarrix::LottieOps {
namespace {

// Pins down the exact text serialize writes and the input parse accepts. The writer is compared
// character by character, because its number and string forms decide how compact an optimised file
// gets. The reader reports bad input as an empty optional instead of throwing, and one test sends
// a value through both to show that nothing changes.
TEST(LottieJson, NumbersAreWrittenInTheirShortestForm) {
    struct Case {
        const char* name;
        Json value;
        const char* expected;
    };
    // Whole numbers below 1e15 are written as integers, and from 1e15 on the shortest exponent
    // form is used, even for a value stored as an integer. JSON has no NaN or infinity, so both
    // become 0.
    const Case cases[] = {
        {"1.0 is an integer", 1.0, "1"},
        {"trailing zero dropped", 2.50, "2.5"},
        {"exponent input", Json::parse("1e2"), "100"},
        {"negative zero", -0.0, "0"},
        {"negative", -3.25, "-3.25"},
        {"largest integer form", 999999999999999.0, "999999999999999"},
        {"1e15 is not integer form", 1e15, "1e+15"},
        {"large integer type too", Json(std::int64_t{2000000000000000}), "2e+15"},
        {"shortest round trip", 0.1 + 0.2, "0.30000000000000004"},
        {"tiny", 1e-7, "1e-07"},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), "0"},
        {"infinity", std::numeric_limits<double>::infinity(), "0"},
        {"true stays true", true, "true"},
        {"false", false, "false"},
        {"null", nullptr, "null"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(serialize(c.value), c.expected);
    }
}

TEST(LottieJson, StringsEscapeOnlyWhatJsonNeeds) {
    // The literal is split after \x01 because the hex escape would otherwise swallow the "e" that
    // follows.
    EXPECT_EQ(serialize("a\"b\\c\td\x01" "e/é\x7f\n\r\b\f"),
              "\"a\\\"b\\\\c\\td\\u0001e/é\x7f\\n\\r\\u0008\\u000c\"");
}

TEST(LottieJson, CompactAndInTheSourcesKeyOrder) {
    const auto value = parse(R"({ "z": [1, 2.0, {"b": null, "a": "x"}], "a": {} , "m": []})");
    ASSERT_TRUE(value);
    EXPECT_EQ(serialize(*value), R"({"z":[1,2,{"b":null,"a":"x"}],"a":{},"m":[]})");
    // Whatever is written reads back as the same value.
    EXPECT_EQ(parse(serialize(*value)), value);
}

TEST(LottieJson, ParseRefusesBrokenOrAbsurdlyDeepInput) {
    EXPECT_EQ(parse("{\"layers\": [}"), std::nullopt);
    EXPECT_EQ(parse(""), std::nullopt);
    EXPECT_EQ(parse("42"), Json(42));  // top-level scalars are JSON too
    // Brackets inside strings do not count towards depth.
    EXPECT_TRUE(parse("[\"" + std::string(10000, '[') + "\"]"));
    // These brackets are balanced, so the depth alone causes the refusal.
    EXPECT_EQ(parse(std::string(100000, '[') + std::string(100000, ']')), std::nullopt);
}

}  // namespace
}  // namespace quarrix::LottieOps
