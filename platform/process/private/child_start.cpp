#include "platform/process/private/child_start.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace quarrix::process::detail {

// The child: a process group of its own, so one kill reaches everything the helper starts; tied
// to this thread by PR_SET_PDEATHSIG, so a parent killed outright (kill -9) takes the helper with
// it instead of leaving it running; the default signal mask and actions whatever this thread
// blocks. posix_spawn can't set the parent-death signal or a resource limit, so this forks and,
// in the child, makes only async-signal-safe calls before exec.
pid_t startChild(const std::vector<std::string>& arguments, const ChildSetup& setup) {
    if (arguments.empty()) return -1;
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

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
        if (setup.addressSpaceLimit) {
            const rlimit limit{*setup.addressSpaceLimit, *setup.addressSpaceLimit};
            ::setrlimit(RLIMIT_AS, &limit);
        }
        // Copies above the standard three, closed on exec: dup2 onto a descriptor from 0 to 2
        // that the source already is would keep its close-on-exec flag and lose it.
        const int null = ::fcntl(::open("/dev/null", O_RDWR | O_CLOEXEC), F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        const int talk =
            setup.conversation >= 0 ? ::fcntl(setup.conversation, F_DUPFD_CLOEXEC, STDERR_FILENO + 1) : null;
        ::dup2(talk, STDIN_FILENO);
        ::dup2(talk, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        ::execve(argv[0], argv.data(), environ);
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

bool hasEnded(pid_t child) {
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) < 0) return errno != EINTR;
    return info.si_pid == child;
}

std::optional<int> reapGroup(pid_t child) {
    ::kill(-child, SIGKILL);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return std::nullopt;
    }
    return status;
}

}  // namespace quarrix::process::detail
