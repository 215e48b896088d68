// The program entry: the command line never touches Qt, the desktop branch starts and keeps
// running its event loop.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>

namespace {

int exitStatus(const std::string& command) {
    const int raw = std::system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

const std::string binary = std::string("'") + QUARRIX_BINARY + "'";

}  // namespace

TEST(ProgramEntry, TheCommandLineRunsWithoutAnyDisplayPlugin) {
    // A missing platform plugin aborts any Qt application at start; the command line must not care.
    EXPECT_EQ(exitStatus("QT_QPA_PLATFORM=no-such-plugin " + binary + " --cli >/dev/null 2>&1"), 64);
    EXPECT_EQ(exitStatus("QT_QPA_PLATFORM=no-such-plugin " + binary + " --cli protect-pdf /nonexistent >/dev/null 2>&1"), 1);
}

TEST(ProgramEntry, TheDesktopApplicationStartsAndRunsItsEventLoop) {
    // Still running when timeout ends it (124): it started, showed nothing, and did not quit.
    EXPECT_EQ(exitStatus("QT_QPA_PLATFORM=offscreen timeout 2 " + binary + " >/dev/null 2>&1"), 124);
}
