/*
 * Runs a helper program to its end, polling for exit, a stop request or the time limit, and finds
 * helpers on PATH. Once a child has started, each way out of run goes through reapGroup, so none
 * is left unreaped.
 */
#include "platform/process/child_process.h"

#include <cstdlib>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/process/private/child_start.h"

namespace quarrix::process {

namespace {

// Short enough that a stop feels immediate, long enough to cost nothing while a helper works.
constexpr std::chrono::milliseconds pollInterval{50};

// A missing status or death by a signal both count as a crash; an exit code is given only for a
// normal exit.
RunResult outcomeOf(std::optional<int> status) {
    if (status && WIFEXITED(*status)) return {Outcome::Exited, WEXITSTATUS(*status)};
    return {Outcome::Crashed, -1};
}

}  // namespace

RunResult run(const std::vector<std::string>& arguments, const RunOptions& options) {
    const pid_t child = detail::startChild(arguments, {.addressSpaceLimit = options.addressSpaceLimit});
    if (child < 0) return {};

    const auto deadline = std::chrono::steady_clock::now() + options.timeLimit;
    while (true) {
        // Tested before the stop and the deadline, so a child that has already finished is
        // reported by its own status.
        if (detail::hasEnded(child)) return outcomeOf(detail::reapGroup(child));
        if (options.shouldStop && options.shouldStop()) {
            detail::reapGroup(child);
            return {Outcome::KilledByStop, -1};
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            detail::reapGroup(child);
            return {Outcome::TimedOut, -1};
        }
        std::this_thread::sleep_for(pollInterval);
    }
}

std::optional<std::filesystem::path> findProgram(std::string_view name) {
    const char* path = std::getenv("PATH");
    if (!path || name.empty() || name.find('/') != std::string_view::npos) return std::nullopt;
    std::string_view folders = path;
    while (true) {
        const auto separator = folders.find(':');
        // Without a separator, substr takes the rest of the string, so the last folder is tried
        // too.
        const std::string_view folder = folders.substr(0, separator);
        // An empty entry would mean the current folder: never look there for a helper.
        if (!folder.empty() && folder.front() == '/') {
            const std::filesystem::path candidate = std::filesystem::path(folder) / name;
            std::error_code error;
            // Folders usually carry the execute bit as well, so access alone would accept a
            // directory of that name.
            if (::access(candidate.c_str(), X_OK) == 0 && !std::filesystem::is_directory(candidate, error)) return candidate;
        }
        if (separator == std::string_view::npos) return std::nullopt;
        folders.remove_prefix(separator + 1);
    }
}

}  // namespace quarrix::process
