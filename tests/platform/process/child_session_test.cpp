#include "platform/process/child_session.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <thread>

#include <unistd.h>

namespace quarrix::process {
namespace {

using namespace std::chrono_literals;

std::string sh() { return findProgram("sh").value().string(); }

TEST(ChildSession, TalksBothWaysUntilTheHelperEnds) {
    // An echo with a twist: each line comes back behind "got ", then the helper ends by itself.
    ChildSession session({sh(), "-c", "read line; echo \"got $line\"; head -c 5; exit 3"}, {});
    ASSERT_TRUE(session.isOpen());
    ASSERT_TRUE(session.send("hello\n"));
    EXPECT_EQ(session.receiveLine(), "got hello");
    // Bytes, a line feed among them, come back exactly.
    ASSERT_TRUE(session.send("ab\ncd"));
    char bytes[5] = {};
    ASSERT_TRUE(session.receive(bytes, sizeof bytes));
    EXPECT_EQ(std::string(bytes, sizeof bytes), "ab\ncd");
    EXPECT_EQ(session.receiveLine(), std::nullopt);
    EXPECT_FALSE(session.isOpen());
    EXPECT_EQ(session.outcome(), Outcome::Exited);
    EXPECT_EQ(session.exitStatus(), 3);
    EXPECT_FALSE(session.send("more\n"));
}

// A helper that starts a grandchild, writes its number down, and then does `then`.
std::vector<std::string> lingering(const std::string& pidFile, const std::string& then) {
    return {sh(), "-c", "sleep 60 & echo $! > \"$1\"; " + then, "sh", pidFile};
}

bool isRunning(pid_t pid) {
    std::string line;
    std::getline(std::ifstream("/proc/" + std::to_string(pid) + "/stat"), line);
    const auto state = line.rfind(") ");
    return state != std::string::npos && line.compare(state + 2, 1, "Z") != 0;
}

// The grandchild is gone too, once the kernel gets round to it (a while, on a loaded machine).
bool grandchildEndsSoon(const std::string& pidFile) {
    pid_t pid = 0;
    std::ifstream(pidFile) >> pid;
    if (pid <= 0) return false;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (isRunning(pid)) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

TEST(ChildSession, EndsTheWholeGroupWhenTheHelperFails) {
    std::atomic<int> polls = 0;
    struct Case {
        const char* name;
        const char* then;  // after the grandchild is started and its number written down
        ChildSession::Options options;
        Outcome outcome;
    };
    const Case cases[] = {
        {"silent past the time limit", "echo ready; sleep 60", {.waitLimit = 300ms}, Outcome::TimedOut},
        {"crashed", "echo ready; kill -SEGV $$", {}, Outcome::Crashed},
        {"stopped while it works", "echo ready; sleep 60", {.shouldStop = [&] { return ++polls > 4; }}, Outcome::KilledByStop},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string pidFile = ::testing::TempDir() + "quarrix-session-" + std::to_string(::getpid()) + "-" +
                                    std::to_string(++index) + ".pid";
        std::remove(pidFile.c_str());
        {
            ChildSession session(lingering(pidFile, c.then), c.options);
            ASSERT_EQ(session.receiveLine(), "ready");
            EXPECT_EQ(session.receiveLine(), std::nullopt);
            EXPECT_EQ(session.outcome(), c.outcome);
        }
        EXPECT_TRUE(grandchildEndsSoon(pidFile));
        std::remove(pidFile.c_str());
    }
}

TEST(ChildSession, DestroyingTheSessionKillsAHelperStillAtWork) {
    const std::string pidFile = ::testing::TempDir() + "quarrix-session-dropped-" + std::to_string(::getpid()) + ".pid";
    std::remove(pidFile.c_str());
    {
        ChildSession session(lingering(pidFile, "echo ready; sleep 60"), {});
        ASSERT_EQ(session.receiveLine(), "ready");
    }
    EXPECT_TRUE(grandchildEndsSoon(pidFile));
}

TEST(ChildSession, LimitsTheHelpersAddressSpace) {
    // The shell reports its own limit, in KiB.
    ChildSession session({sh(), "-c", "ulimit -v"}, {.addressSpaceLimit = std::uint64_t{256} << 20});
    EXPECT_EQ(session.receiveLine(), "262144");
}

TEST(ChildSession, AProgramThatCantStartEndsTheSessionAtOnce) {
    ChildSession session({"/nonexistent/helper"}, {});
    EXPECT_FALSE(session.isOpen());
    EXPECT_EQ(session.outcome(), Outcome::NotStarted);
    EXPECT_FALSE(session.send("hello\n"));
    EXPECT_EQ(session.receiveLine(), std::nullopt);
}

}  // namespace
}  // namespace quarrix::process
