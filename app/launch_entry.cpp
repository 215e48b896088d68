// The first thing a desktop start does, in a module of its own that loads no Qt: read the
// arguments, and hand the request to the copy that is already running. The widgets are loaded
// only when this start becomes that copy (desktop_entry.cpp).
#include "app/hand_over.h"
#include "app/launch_request.h"

#include <cstdio>
#include <filesystem>

namespace {

constexpr const char* launchUsage =
    "Usage: quarrix [files or folders…]\n"
    "       quarrix 'quarrix://run?action=…&path=…'\n"
    "       quarrix --toggle-pause\n"
    "       quarrix --service TOOL[:SETTING] -- FILES…\n"
    "       quarrix --background\n"
    "       quarrix --cli <tool> [options] <files or folders…>\n";

}  // namespace

// The exit status of a start that ends here (0 when the running copy took the request, 64 for
// arguments that make no request), or -1 when this start goes on to become the running copy.
extern "C" __attribute__((visibility("default"))) int quarrix_hand_over(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const auto request = quarrix::LaunchRequest::parse(arguments, std::filesystem::current_path());
    if (!request) {
        std::fputs(launchUsage, stderr);
        return 64;
    }
    // A second start needs no display: it only talks to the first over the bus.
    if (quarrix::handOver(quarrix::handOverRequest(argc, argv))) return 0;
    // Nothing to pause when the program isn't running.
    if (request->kind == quarrix::LaunchRequest::Kind::TogglePause) return 0;
    return -1;
}
