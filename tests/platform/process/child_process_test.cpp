#include "platform/process/child_process.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace quarrix::process {
namespace {

using namespace std::chrono_literals;

TEST(ChildProcess, PassesArgumentsWithoutAShell) {
    const std::string test = findProgram("test").value().string();
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int exitStatus;
    };
    const Case cases[] = {
        {"shell characters arrive as they are", {test, "a; rm -rf x $(id) `id`", "=", "a; rm -rf x $(id) `id`"}, 0},
        {"a false test exits 1", {test, "a", "=", "b"}, 1},
        {"an empty argument stays one argument", {test, "", "=", ""}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = run(c.arguments, {});
        EXPECT_EQ(result.outcome, Outcome::Exited);
        EXPECT_EQ(result.exitStatus, c.exitStatus);
    }
    EXPECT_EQ(run({"/nonexistent/program"}, {}).outcome, Outcome::NotStarted);
    EXPECT_EQ(run({}, {}).outcome, Outcome::NotStarted);
}

// The helper here is a shell that leaves a grandchild running: the kill must take it too.
std::vector<std::string> lingeringShell(const std::string& pidFile) {
    return {findProgram("sh").value().string(), "-c", "sleep 60 & echo $! > \"$1\"; wait", "sh", pidFile};
}

// Running, not merely a zombie waiting for whichever process adopted it to reap it.
bool isRunning(const std::string& pidFile) {
    pid_t pid = 0;
    std::ifstream(pidFile) >> pid;
    if (pid <= 0) return false;
    std::string line;
    std::getline(std::ifstream("/proc/" + std::to_string(pid) + "/stat"), line);
    const auto state = line.rfind(") ");
    return state != std::string::npos && line.compare(state + 2, 1, "Z") != 0;
}

// A killed process is gone once the kernel gets round to it: on a loaded machine that can take a
// while, so wait for it (a grandchild that survived the kill would still be there after a minute).
bool endsSoon(const std::string& pidFile) {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (isRunning(pidFile)) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

TEST(ChildProcess, TimeLimitKillsTheWholeGroup) {
    // Our own file: a number left by an earlier run, or by a run beside this one, names another process.
    const std::string pidFile = ::testing::TempDir() + "quarrix-timed-out-" + std::to_string(::getpid()) + ".pid";
    std::remove(pidFile.c_str());
    RunOptions options;
    options.timeLimit = 300ms;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(run(lingeringShell(pidFile), options).outcome, Outcome::TimedOut);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 30s);
    EXPECT_TRUE(endsSoon(pidFile));
}

TEST(ChildProcess, StopKillsTheWholeGroup) {
    // Our own file: a number left by an earlier run, or by a run beside this one, names another process.
    const std::string pidFile = ::testing::TempDir() + "quarrix-stopped-" + std::to_string(::getpid()) + ".pid";
    std::remove(pidFile.c_str());
    std::atomic<int> polls = 0;
    RunOptions options;
    options.shouldStop = [&] { return ++polls > 4; };
    EXPECT_EQ(run(lingeringShell(pidFile), options).outcome, Outcome::KilledByStop);
    EXPECT_TRUE(endsSoon(pidFile));
}

TEST(ChildProcess, DiesWithAParentKilledOutright) {
    const std::string pidFile = ::testing::TempDir() + "quarrix-orphan-" + std::to_string(::getpid()) + ".pid";
    std::remove(pidFile.c_str());
    // A parent of our own that starts a helper and is then killed with SIGKILL: no clean-up of
    // its own runs, so only the kernel's parent-death signal can end the helper.
    const pid_t parent = ::fork();
    ASSERT_GE(parent, 0);
    if (parent == 0) {
        RunOptions options;
        options.timeLimit = 120s;
        run({findProgram("sh").value().string(), "-c", "echo $$ > \"$1\"; exec sleep 60", "sh", pidFile}, options);
        ::_exit(0);
    }
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!isRunning(pidFile) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(isRunning(pidFile));
    ::kill(parent, SIGKILL);
    int status = 0;
    ::waitpid(parent, &status, 0);
    EXPECT_TRUE(endsSoon(pidFile));
}

TEST(ChildProcess, FindsProgramsOnlyInAbsoluteFoldersOfPath) {
    EXPECT_TRUE(findProgram("sh").has_value());
    EXPECT_FALSE(findProgram("no-such-program-here").has_value());
    EXPECT_FALSE(findProgram("bin/sh").has_value());
    EXPECT_FALSE(findProgram("").has_value());
}

}  // namespace
}  // namespace quarrix::process
