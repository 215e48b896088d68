#include "platform/process/child_process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace quarrix::process {

namespace {

// Short enough that a stop feels immediate, long enough to cost nothing while a helper works.
constexpr std::chrono::milliseconds pollInterval{50};

class SpawnSettings {
public:
    SpawnSettings() {
        posix_spawn_file_actions_init(&m_actions);
        posix_spawnattr_init(&m_attributes);
        posix_spawn_file_actions_addopen(&m_actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&m_actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&m_actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        // Its own process group, so one kill reaches everything the helper starts; and the
        // default signal mask and actions, whatever this thread blocks.
        sigset_t defaults;
        sigemptyset(&defaults);
        posix_spawnattr_setsigmask(&m_attributes, &defaults);
        sigset_t all;
        sigfillset(&all);
        posix_spawnattr_setsigdefault(&m_attributes, &all);
        posix_spawnattr_setpgroup(&m_attributes, 0);
        posix_spawnattr_setflags(&m_attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    ~SpawnSettings() {
        posix_spawn_file_actions_destroy(&m_actions);
        posix_spawnattr_destroy(&m_attributes);
    }
    SpawnSettings(const SpawnSettings&) = delete;
    SpawnSettings& operator=(const SpawnSettings&) = delete;

    const posix_spawn_file_actions_t* actions() const { return &m_actions; }
    const posix_spawnattr_t* attributes() const { return &m_attributes; }

private:
    posix_spawn_file_actions_t m_actions;
    posix_spawnattr_t m_attributes;
};

// Kills the group and reaps the child: nothing the helper started outlives the call.
void killGroup(pid_t child) {
    ::kill(-child, SIGKILL);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

RunResult run(const std::vector<std::string>& arguments, const RunOptions& options) {
    if (arguments.empty()) return {};
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    const SpawnSettings settings;
    pid_t child = 0;
    if (::posix_spawn(&child, argv[0], settings.actions(), settings.attributes(), argv.data(), environ) != 0) return {};

    const auto deadline = std::chrono::steady_clock::now() + options.timeLimit;
    while (true) {
        // Noticed without reaping, so the group id cannot pass to another process before the
        // helper's leftovers (a forked server, say) are killed with it.
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) < 0 && errno != EINTR) {
            killGroup(child);
            return {Outcome::Crashed, -1};
        }
        if (info.si_pid == child) {
            ::kill(-child, SIGKILL);
            int status = 0;
            while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
            if (WIFEXITED(status)) return {Outcome::Exited, WEXITSTATUS(status)};
            return {Outcome::Crashed, -1};
        }
        if (options.shouldStop && options.shouldStop()) {
            killGroup(child);
            return {Outcome::KilledByStop, -1};
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            killGroup(child);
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
        const std::string_view folder = folders.substr(0, separator);
        // An empty entry would mean the current folder: never look there for a helper.
        if (!folder.empty() && folder.front() == '/') {
            const std::filesystem::path candidate = std::filesystem::path(folder) / name;
            std::error_code error;
            if (::access(candidate.c_str(), X_OK) == 0 && !std::filesystem::is_directory(candidate, error)) return candidate;
        }
        if (separator == std::string_view::npos) return std::nullopt;
        folders.remove_prefix(separator + 1);
    }
}

}  // namespace quarrix::process
