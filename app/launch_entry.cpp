// The first thing a desktop start does, in a module of its own that loads no Qt: read the
// arguments, and hand the request to the copy that is already running. The widgets are loaded
// only when this start becomes that copy (desktop_entry.cpp).
#include "app/hand_over.h"
#include "app/launch_request.h"
#include "app/launch_texts.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace {

void printError(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stderr); }

// Whether the desktop application has somewhere to show itself. Qt ends the process with an
// abort when its display plugin can't start, so a start with no display at all is told here.
// A platform chosen in QT_QPA_PLATFORM (offscreen, say) is the user's to judge.
bool hasGraphicalSession() {
    const auto isSet = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    return isSet("QT_QPA_PLATFORM") || isSet("DISPLAY") || isSet("WAYLAND_DISPLAY");
}

}  // namespace

// The exit status of a start that ends here (0 when the running copy took the request, 64 for
// arguments that make no request, 66 for a relative path with no folder to read it against, 69
// when a running copy did not take the request or none runs and there is no display to start
// one on), or -1 when this start goes on to become the running copy. `workingFolder` is the
// folder this start runs in, or null when it can't be read (it was removed, say).
extern "C" __attribute__((visibility("default"))) int quarrix_hand_over(int argc, char** argv,
                                                                         const char* workingFolder) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    std::string problem;
    const auto request =
        quarrix::LaunchRequest::parse(arguments, workingFolder ? std::filesystem::path(workingFolder) : "", &problem);
    if (!request) {
        if (!problem.empty()) printError(problem + "\n");
        printError(quarrix::LaunchTexts::usage);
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
    if (!hasGraphicalSession()) {
        printError(quarrix::LaunchTexts::noGraphicalSession);
        return 69;
    }
    return -1;
}
