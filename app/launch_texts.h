// What a start of the program prints on the terminal before any window exists: the help, the
// version line and the reasons a start ends at once. Plain text, no Qt: these are printed by the
// executable itself and by the launch module, on machines with no display as well.
#pragma once

#include <string>
#include <string_view>

namespace quarrix::LaunchTexts {

// The ways to start the program, as a usage error shows them (ends with a line break).
inline constexpr std::string_view usage =
    "Usage: quarrix [files or folders…]\n"
    "       quarrix 'quarrix://run?action=…&path=…'\n"
    "       quarrix --toggle-pause\n"
    "       quarrix --service TOOL[:SETTING] -- FILES…\n"
    "       quarrix --background\n"
    "       quarrix --cli <tool> [options] <files or folders…>\n"
    "       quarrix --help | --version\n";

// `quarrix --help` (ends with a line break).
inline constexpr std::string_view help =
    "Quarrix runs batch tools on images, PDFs, text, Lottie, SVG, video and audio.\n"
    "\n"
    "  quarrix [files or folders…]\n"
    "      Start Quarrix and show its window, with these files chosen; when Quarrix\n"
    "      is already running, its window comes forward instead. Put -- before a\n"
    "      file whose name starts with -.\n"
    "  quarrix --cli <tool> [options] <files or folders…>\n"
    "      Run one tool in the terminal, without a window or a display.\n"
    "      `quarrix --cli` alone lists the tools and their options.\n"
    "  quarrix --toggle-pause\n"
    "      Pause or resume the job Quarrix is running (bind it to a shortcut).\n"
    "  quarrix 'quarrix://run?action=compressVideo&path=<file>'\n"
    "      Run a tool in the background, as the file manager's menu does. The\n"
    "      action names the tool in one word (compressVideo, rotatePDF,\n"
    "      removeBackground), not as --cli does (compress-video).\n"
    "  quarrix --service TOOL[:SETTING] -- FILES…\n"
    "      Run a tool from a file manager's action.\n"
    "  quarrix --background\n"
    "      Start Quarrix without showing its window.\n"
    "  quarrix --help, -h      Show this help.\n"
    "  quarrix --version, -v   Show the version.\n";

// `quarrix --version` (ends with a line break).
inline std::string version(std::string_view number) { return "Quarrix " + std::string(number) + "\n"; }

// A start that would open the window where there is no display to show it on.
inline constexpr std::string_view noGraphicalSession =
    "Quarrix needs a graphical session to show its window, and none was found (DISPLAY and "
    "WAYLAND_DISPLAY are unset). To run a tool in the terminal, use quarrix --cli.\n";

// A start whose display can't be reached (DISPLAY names a server that is gone, say).
inline constexpr std::string_view displayUnreachable =
    "Quarrix couldn’t open its window: the graphical session can’t be reached. To run a tool in the "
    "terminal, use quarrix --cli.\n";

// An argument that looks like an option but is none of ours (no line break).
inline std::string unknownOption(std::string_view option) {
    return "Unknown option “" + std::string(option) + "”. Put -- before a file whose name starts with -.";
}

}  // namespace quarrix::LaunchTexts
