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
// arguments that make no request, 66 for a relative path with no folder to read it against, 69
// when a running copy did not take the request), or -1 when this start goes on to become the
// running copy. `workingFolder` is the folder this start runs in, or null when it can't be read
// (it was removed, say).
extern "C" __attribute__((visibility("default"))) int quarrix_hand_over(int argc, char** argv,
                                                                         const char* workingFolder) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const auto request =
        quarrix::LaunchRequest::parse(arguments, workingFolder ? std::filesystem::path(workingFolder) : "");
    if (!request) {
        std::fputs(launchUsage, stderr);
        return 64;
    }
    if (!workingFolder) {
        // Links and absolute paths need no folder; a relative path would be read against the
        // running copy's folder, which is not the one the user meant.
        for (const std::filesystem::path& path : request->paths) {
            if (path.is_absolute()) continue;
            std::fprintf(stderr,
                         "Quarrix can’t find “%s”: the folder it was started in no longer exists. "
                         "Give the file’s full path.\n",
                         quarrix::validUtf8(path.string()).c_str());
            return 66;
        }
    }
    // A second start needs no display: it only talks to the first over the bus.
    const auto handed = quarrix::handOver(quarrix::handOverRequest(argc, argv, workingFolder ? workingFolder : ""),
                                          std::chrono::steady_clock::now() + quarrix::handOverPatience);
    switch (handed.outcome) {
    case quarrix::HandOverOutcome::Delivered: return 0;
    case quarrix::HandOverOutcome::Undelivered:
        std::fprintf(stderr, "%s\n", handed.problem.c_str());
        return 69;
    case quarrix::HandOverOutcome::NoRunningCopy: break;
    }
    // Nothing to pause when the program isn't running.
    if (request->kind == quarrix::LaunchRequest::Kind::TogglePause) return 0;
    return -1;
}
