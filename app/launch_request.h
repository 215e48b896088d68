// What one start of the desktop program asks for, read from its arguments. A start with no
// arguments shows the main window; a tool link runs a tool in the background; file and folder
// paths open in the window; "--toggle-pause" pauses or resumes the running job (for desktops
// where the global shortcut can't be grabbed); "--service TOOL[:SETTING] -- FILES…" is how the
// file managers' actions run a tool; "--background" starts the program with no window, as the
// session bus does when the file manager's menu calls a program that isn't running yet. The first start keeps running and handles its own request;
// later starts hand theirs to it and end.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quarrix {

struct LaunchRequest {
    enum class Kind { ShowWindow, OpenFiles, ToolLink, TogglePause, Service, Background };

    Kind kind = Kind::ShowWindow;
    std::vector<std::filesystem::path> paths;  // absolute: OpenFiles and Service
    std::string link;                          // ToolLink: the link text as given
    std::string tool;                          // Service: a tool's command-line or case name
    std::optional<std::string> setting;        // Service: the choice after ":"
    bool operator==(const LaunchRequest&) const = default;

    // Reads the arguments that follow the program's name. Relative paths are made absolute
    // against `workingFolder`, the folder of the process that was started (not of the running
    // instance that may handle the request). Nothing when the arguments make no request
    // ("--service" without a tool, say, or an option that is none of ours: a dashed word is
    // never taken for a file unless it follows "--"); `problem`, when given, then receives a
    // line for the terminal that says why, or stays empty when the usage alone says it.
    static std::optional<LaunchRequest> parse(const std::vector<std::string>& arguments,
                                              const std::filesystem::path& workingFolder,
                                              std::string* problem = nullptr);
};

}  // namespace quarrix
