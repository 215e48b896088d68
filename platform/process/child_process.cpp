#include "platform/process/child_process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace quarrix::process {

namespace {

// Short enough that a stop feels immediate, long enough to cost nothing while a helper works.
constexpr std::chrono::milliseconds pollInterval{50};

// Starts the child: a process group of its own, so one kill reaches everything the helper
// starts; tied to this thread by PR_SET_PDEATHSIG, so a parent killed outright (kill -9) takes
// the helper with it instead of leaving it running; the default signal mask and actions whatever
// this thread blocks; standard streams on /dev/null. posix_spawn can't set the parent-death
// signal, so this forks and, in the child, makes only async-signal-safe calls before exec.
// Returns -1 when the program could not be started.
pid_t startChild(char* const argv[]) {
    int report[2];  // the child writes errno here when exec fails; closed on exec otherwise
    if (::pipe2(report, O_CLOEXEC) != 0) return -1;
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(127);  // the parent died before the line above
        struct sigaction defaults {};
        defaults.sa_handler = SIG_DFL;
        for (int signal = 1; signal < NSIG; ++signal) ::sigaction(signal, &defaults, nullptr);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0) {
            ::dup2(null, STDIN_FILENO);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
            if (null > STDERR_FILENO) ::close(null);
        }
        ::execve(argv[0], argv, environ);
        const int error = errno;
        [[maybe_unused]] const ssize_t written = ::write(report[1], &error, sizeof error);
        ::_exit(127);
    }
    ::close(report[1]);
    if (child < 0) {
        ::close(report[0]);
        return -1;
    }
    // Also set here, so a kill of the group can't come before the child has made it.
    ::setpgid(child, child);
    int error = 0;
    ssize_t got = 0;
    do {
        got = ::read(report[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    ::close(report[0]);
    if (got > 0) {
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        return -1;
    }
    return child;
}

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

    const pid_t child = startChild(argv.data());
    if (child < 0) return {};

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
