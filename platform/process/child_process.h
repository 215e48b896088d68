// Runs a helper program to completion as a child process. The program and its arguments are
// passed as a vector straight to the kernel, never through a shell, so no file name can change
// what is run. The child leads a process group of its own: a stop or a passed time limit kills
// the group, taking along any processes the helper started (a launcher script and its program).
// The child also dies with the thread that started it, should this process be killed outright.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarrix::process {

enum class Outcome {
    Exited,         // ran to its end; `exitStatus` holds its status
    KilledByStop,   // `shouldStop` said so
    TimedOut,       // ran past the time limit
    Crashed,        // ended by a signal of its own
    NotStarted,     // the program could not be started
};

struct RunResult {
    Outcome outcome = Outcome::NotStarted;
    int exitStatus = -1;
};

struct RunOptions {
    std::chrono::milliseconds timeLimit{60'000};
    // Polled while the child runs; returning true kills it.
    std::function<bool()> shouldStop;
    // The most address space the child may map, in bytes: past it, its allocations fail. None
    // keeps the system's limit. (Under AddressSanitizer no limit can work: its shadow alone maps
    // terabytes.)
    std::optional<std::uint64_t> addressSpaceLimit;
};

// Runs `arguments` (the program's path first). The child's standard input reads nothing and its
// output goes nowhere. Returns once the child and its group are gone.
RunResult run(const std::vector<std::string>& arguments, const RunOptions& options);

// The first executable file called `name` in the folders of PATH, if any.
std::optional<std::filesystem::path> findProgram(std::string_view name);

}  // namespace quarrix::process
