// The link that carries a request to run one tool (or just to open files) from the file
// manager's menu into the running application: quarrix://run?action=…&setting=…&path=…&path=…
// The file-manager extension writes it and the application reads it, both with this code, so
// writer and reader always agree. Every name and value is percent-encoded, so paths may hold any
// character ("&", "=", "#", "+", "%", spaces, non-ASCII letters) and a "+" is never read as a
// space.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarrix {

class ToolLink {
public:
    static constexpr std::string_view scheme = "quarrix";
    // The action that shows the files in the main window instead of running a tool.
    static constexpr std::string_view openAction = "open";

    struct Request {
        std::string action;                       // a tool's raw value, or "open"
        std::optional<std::string> setting;       // one tool-specific choice
        std::vector<std::filesystem::path> paths; // absolute, in the order given
        bool operator==(const Request&) const = default;
    };

    // The link for a request: "action" first, then "setting" when there is one, then one "path"
    // per file. A relative path is made absolute against the writer's working folder first, since
    // the reader runs elsewhere.
    static std::string url(std::string_view action, const std::optional<std::string>& setting,
                           const std::vector<std::filesystem::path>& paths);
    static std::string url(const Request& request) { return url(request.action, request.setting, request.paths); }

    // Reads a link; nothing when it is not a well-formed tool link: the scheme must be exactly
    // "quarrix" (the host is not looked at), and the first "action" item must have a value (it may
    // be empty). The first "setting" with a value is the setting. Every "path" with a value that
    // is an absolute path is kept; others are dropped, since a relative path would resolve against
    // whatever folder the application happens to run in.
    static std::optional<Request> parse(std::string_view link);
};

}  // namespace quarrix
