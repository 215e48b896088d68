/*
 * Pins down how an argument list and a starting folder turn into a launch request, or into none. A
 * table compares whole results, so a wrong path, tool or setting fails just as a wrong kind does.
 * A separate test covers the text that parse hands back through its optional third parameter when
 * it refuses the arguments.
 */
#include "app/launch_request.h"

#include <gtest/gtest.h>

namespace quarrix {

TEST(LaunchRequest, ArgumentsMakeTheRequest) {
    using Kind = LaunchRequest::Kind;
    const std::filesystem::path here = "/home/ana/Pictures";
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        // Empty when parse must refuse the arguments; that differs from a default LaunchRequest,
        // which is the valid answer to no arguments.
        std::optional<LaunchRequest> expected;
    };
    // The values are positional: kind, paths, link, tool, setting. A service argument is split at
    // its colons and empty pieces don't count: "compressVideo:balanced:x" gives the tool and
    // "balanced" and drops "x", "compressVideo::" gives a tool without a setting, and "::" leaves
    // no tool, so it is refused. Relative paths come out absolute with ".." resolved, as
    // "../b.png" does.
    const Case cases[] = {
        {"no arguments shows the window", {}, LaunchRequest{}},
        {"relative paths against the starting folder", {"a.png", "../b.png", "/tmp/c.png"},
         LaunchRequest{Kind::OpenFiles, {"/home/ana/Pictures/a.png", "/home/ana/b.png", "/tmp/c.png"}, {}, {}, {}}},
        {"a dashed name after --", {"--", "--odd.png"},
         LaunchRequest{Kind::OpenFiles, {"/home/ana/Pictures/--odd.png"}, {}, {}, {}}},
        {"a tool link", {"quarrix://run?action=rotate&path=%2Ftmp%2Fa.png"},
         LaunchRequest{Kind::ToolLink, {}, "quarrix://run?action=rotate&path=%2Ftmp%2Fa.png", {}, {}}},
        {"toggle pause", {"--toggle-pause"}, LaunchRequest{Kind::TogglePause, {}, {}, {}, {}}},
        {"started by the session bus", {"--background"}, LaunchRequest{Kind::Background, {}, {}, {}, {}}},
        {"service with a setting", {"--service", "rotate:rotateLeft", "--", "x.jpg", "/y.jpg"},
         LaunchRequest{Kind::Service, {"/home/ana/Pictures/x.jpg", "/y.jpg"}, {}, "rotate", "rotateLeft"}},
        {"service without a setting", {"--service", "compress-pdf", "--", "a.pdf"},
         LaunchRequest{Kind::Service, {"/home/ana/Pictures/a.pdf"}, {}, "compress-pdf", std::nullopt}},
        {"service with more than a setting", {"--service", "compressVideo:balanced:x", "--", "v.mov"},
         LaunchRequest{Kind::Service, {"/home/ana/Pictures/v.mov"}, {}, "compressVideo", "balanced"}},
        {"service with empty pieces", {"--service", "compressVideo::", "--", "v.mov"},
         LaunchRequest{Kind::Service, {"/home/ana/Pictures/v.mov"}, {}, "compressVideo", std::nullopt}},
        {"service without files", {"--service", "rotate", "--"}, LaunchRequest{Kind::Service, {}, {}, "rotate", std::nullopt}},
        {"service of colons only", {"--service", "::"}, std::nullopt},
        {"service without a tool", {"--service"}, std::nullopt},
        {"service with files but no tool", {"--service", "--", "a.pdf"}, std::nullopt},
        {"an unknown option is no file", {"--frob"}, std::nullopt},
        {"nor after a file", {"a.png", "-x"}, std::nullopt},
        {"a lone dash is a name", {"-"}, LaunchRequest{Kind::OpenFiles, {"/home/ana/Pictures/-"}, {}, {}, {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LaunchRequest::parse(c.arguments, here), c.expected);
    }
}

TEST(LaunchRequest, AnUnknownOptionIsNamedInTheProblem) {
    std::string problem;
    // The bad option sits between two files, so one unknown option refuses the whole list.
    EXPECT_FALSE(LaunchRequest::parse({"a.png", "--verbose", "b.png"}, "/", &problem));
    EXPECT_EQ(problem, "Unknown option “--verbose”. Put -- before a file whose name starts with -.");
    // Without this the message of the first parse would still be there, and the empty check below
    // would fail.
    problem.clear();
    // A missing tool is refused too, but without a message, so callers can't take an empty problem
    // for success.
    EXPECT_FALSE(LaunchRequest::parse({"--service"}, "/", &problem));
    EXPECT_EQ(problem, "");
}

}  // namespace quarrix
