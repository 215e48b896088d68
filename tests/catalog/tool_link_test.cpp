#include "catalog/tool_link.h"

#include <gtest/gtest.h>

namespace quarrix {

using Request = ToolLink::Request;

TEST(ToolLink, WritesItemsInOrderAndPercentEncodes) {
    EXPECT_EQ(ToolLink::url("compressVideo", "smaller", {"/Users/a/clip.mov", "/Users/a/trip.mov"}),
              "quarrix://run?action=compressVideo&setting=smaller&path=/Users/a/clip.mov&path=/Users/a/trip.mov");
    EXPECT_EQ(ToolLink::url("open", std::nullopt, {}), "quarrix://run?action=open");
    EXPECT_EQ(ToolLink::url("convert", std::nullopt, {"/a b/c+d&e=f#g%h"}),
              "quarrix://run?action=convert&path=/a%20b/c%2Bd%26e%3Df%23g%25h");
}

TEST(ToolLink, RoundTripKeepsAnyCharacterInPaths) {
    const Request request{
        "rotate",
        "rotateLeft",
        {"/home/ana/My Photos/a&b=c.jpg", "/tmp/#1 + 2 = 3%.png", "/home/ana/\u00c9t\u00e9/\u5199\u771f.heic",
         "/srv/plus+sign/100%25 done?.png", "/x/semi;colon'quote\"!*().png"},
    };
    const std::string link = ToolLink::url(request);
    EXPECT_EQ(ToolLink::parse(link), request);

    const Request noSetting{"markdown", std::nullopt, {"/a/notes.md"}};
    EXPECT_EQ(ToolLink::parse(ToolLink::url(noSetting)), noSetting);
}

TEST(ToolLink, ReadsWhatOtherWritersProduce) {
    struct Case {
        const char* name;
        const char* link;
        std::optional<Request> expected;
    };
    const Case cases[] = {
        {"scheme in other case", "Quarrix://run?action=convert&path=/a.png", std::nullopt},
        {"another scheme", "https://run?action=convert", std::nullopt},
        {"no scheme", "run?action=convert", std::nullopt},
        {"host open reads like run", "quarrix://open?action=convert&path=/a.png", Request{"convert", {}, {"/a.png"}}},
        {"no host", "quarrix:?action=convert&path=/a.png", Request{"convert", {}, {"/a.png"}}},
        {"no query", "quarrix://run", std::nullopt},
        {"no action", "quarrix://run?path=/a.png", std::nullopt},
        {"action without value", "quarrix://run?action&path=/a.png", std::nullopt},
        {"empty action parses", "quarrix://run?action=&path=/a.png", Request{"", {}, {"/a.png"}}},
        {"first action wins", "quarrix://run?action=resize&action=convert", Request{"resize", {}, {}}},
        {"first setting wins", "quarrix://run?action=convert&setting=png&setting=jpg",
         Request{"convert", "png", {}}},
        {"setting without value is none", "quarrix://run?action=convert&setting", Request{"convert", {}, {}}},
        {"path without value is skipped", "quarrix://run?action=convert&path&path=/b.png",
         Request{"convert", {}, {"/b.png"}}},
        {"plus stays plus", "quarrix://run?action=convert&path=/a+b.png", Request{"convert", {}, {"/a+b.png"}}},
        {"relative path is dropped", "quarrix://run?action=convert&path=a.png&path=../b.png&path=/c.png",
         Request{"convert", {}, {"/c.png"}}},
        {"empty path is dropped", "quarrix://run?action=convert&path=", Request{"convert", {}, {}}},
        {"path with a NUL byte is dropped", "quarrix://run?action=convert&path=/a%00b.png", Request{"convert", {}, {}}},
        {"fragment ends the query", "quarrix://run?action=convert&path=/a.png#&path=/b.png",
         Request{"convert", {}, {"/a.png"}}},
        {"broken escape is malformed", "quarrix://run?action=convert&path=/a%zz.png", std::nullopt},
        {"truncated escape is malformed", "quarrix://run?action=convert&path=/a%2", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ToolLink::parse(c.link), c.expected);
    }
}

TEST(ToolLink, WriterMakesRelativePathsAbsolute) {
    const auto parsed = ToolLink::parse(ToolLink::url("convert", std::nullopt, {"relative/a.png"}));
    ASSERT_TRUE(parsed);
    ASSERT_EQ(parsed->paths.size(), 1u);
    EXPECT_EQ(parsed->paths[0], std::filesystem::current_path() / "relative/a.png");
}

}  // namespace quarrix
