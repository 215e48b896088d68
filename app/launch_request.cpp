/*
 * Turns the words after the program's name into one request. The first word decides: a known
 * switch or a link settles the kind and returns at once, and only what none of these claims
 * reaches the loop that collects paths. Each path is made absolute on the way in, by text alone,
 * so the request keeps its meaning when a process in another folder handles it.
 */
#include "app/launch_request.h"

#include "app/launch_texts.h"
#include "catalog/tool_link.h"

#include <string_view>

namespace quarrix {

namespace {

std::filesystem::path absoluteAgainst(const std::string& argument, const std::filesystem::path& workingFolder) {
    std::filesystem::path path(argument);
    // With an empty folder the path stays relative; quarrix_hand_over relies on that to refuse it
    // with is_absolute().
    if (path.is_relative()) path = workingFolder / path;
    // Worked out as text, without the disk: "../c.png" against "/a/b" gives "/a/c.png" whether or
    // not it exists, and links are not followed.
    return path.lexically_normal();
}

bool isLink(const std::string& argument) {
    const std::string prefix = std::string(ToolLink::scheme) + ":";
    // The scheme and colon alone are no link; they fall through and are read as a file's name.
    return argument.size() > prefix.size() && argument.compare(0, prefix.size(), prefix) == 0;
}

// "-x", "--frob": an option's shape. A lone "-" is a name.
bool looksLikeOption(const std::string& argument) { return argument.size() > 1 && argument.front() == '-'; }

}  // namespace

std::optional<LaunchRequest> LaunchRequest::parse(const std::vector<std::string>& arguments,
                                                  const std::filesystem::path& workingFolder, std::string* problem) {
    LaunchRequest request;
    if (arguments.empty()) return request;
    const std::string& first = arguments.front();
    if (first == "--toggle-pause") {
        request.kind = Kind::TogglePause;
        return request;
    }
    if (first == "--background") {
        request.kind = Kind::Background;
        return request;
    }
    if (first == "--service") {
        // A "--" here means the tool was left out. `problem` stays as it was, so the launcher
        // prints the usage alone.
        if (arguments.size() < 2 || arguments[1].empty() || arguments[1] == "--") return std::nullopt;
        request.kind = Kind::Service;
        // "tool", "tool:setting"; empty pieces are dropped and pieces after the setting ignored.
        std::vector<std::string> pieces;
        std::string_view rest = arguments[1];
        // "a::b" gives "a" and "b": the second colon is found at 0, so nothing is added for it.
        // ":" gives no piece at all and is refused below.
        while (!rest.empty()) {
            const auto colon = rest.find(':');
            if (colon != 0) pieces.emplace_back(rest.substr(0, colon));
            rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        }
        if (pieces.empty()) return std::nullopt;
        request.tool = pieces[0];
        if (pieces.size() > 1) request.setting = pieces[1];
        std::size_t index = 2;
        // Only a "--" right after the tool is dropped; whatever follows is a path, even with a
        // leading dash.
        if (index < arguments.size() && arguments[index] == "--") ++index;
        for (; index < arguments.size(); ++index) request.paths.push_back(absoluteAgainst(arguments[index], workingFolder));
        return request;
    }
    if (isLink(first)) {
        request.kind = Kind::ToolLink;
        request.link = first;
        return request;
    }
    request.kind = Kind::OpenFiles;
    bool isAfterDashes = false;
    for (const std::string& argument : arguments) {
        if (!isAfterDashes && argument == "--") {
            isAfterDashes = true;
            continue;
        }
        if (!isAfterDashes && looksLikeOption(argument)) {
            if (problem) *problem = LaunchTexts::unknownOption(argument);
            return std::nullopt;
        }
        request.paths.push_back(absoluteAgainst(argument, workingFolder));
    }
    // Reached with no path when the arguments were just "--".
    if (request.paths.empty()) request.kind = Kind::ShowWindow;
    return request;
}

}  // namespace quarrix
