// Runs the real quarrix binary with "--cli" and the given arguments, for end-to-end tests:
// what it printed on standard output and its exit status. Standard error (the progress line)
// is dropped and standard input is empty.
#pragma once

#include "support/temp_folder.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/shell.h"

namespace quarrix::testing {

struct CliRun {
    std::string out;
    int status = -1;
};

// `environment` goes before the command ("NAME=value …"), for runs that need another setting.
inline CliRun runCli(const std::vector<std::string>& arguments, const std::string& environment = {}) {
    TempFolder streams;
    std::string command = environment + " " + shellQuoted(QUARRIX_BINARY) + " --cli";
    for (const auto& argument : arguments) command += " " + shellQuoted(argument);
    command += " >" + shellQuoted((streams / "out").string()) + " 2>/dev/null </dev/null";
    const int raw = std::system(command.c_str());
    return {readFile(streams / "out"), WIFEXITED(raw) ? WEXITSTATUS(raw) : -1};
}

// The same with the program's address space limited to `bytes` (setrlimit in the child, before
// the shell starts it): a run that would need more fails to allocate instead of taking the
// machine's memory. The status is -1 when the program did not exit by itself (a crash).
inline CliRun runCliWithin(rlim_t bytes, const std::vector<std::string>& arguments) {
    TempFolder streams;
    std::string command = "exec " + shellQuoted(QUARRIX_BINARY) + " --cli";
    for (const auto& argument : arguments) command += " " + shellQuoted(argument);
    command += " >" + shellQuoted((streams / "out").string()) + " 2>/dev/null </dev/null";
    const pid_t child = fork();
    if (child == 0) {
        const rlimit limit{bytes, bytes};
        setrlimit(RLIMIT_AS, &limit);
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int raw = 0;
    if (child < 0 || waitpid(child, &raw, 0) != child) return {};
    return {readFile(streams / "out"), WIFEXITED(raw) ? WEXITSTATUS(raw) : -1};
}

inline bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace quarrix::testing
