// The program entry: the command line never touches Qt; the desktop branch starts and keeps
// running its event loop, and a later start hands its request to it and ends.
#include "support/shell.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>

namespace {

using quarrix::testing::TempFolder;
using quarrix::testing::shellQuoted;

int exitStatus(const std::string& command) {
    const int raw = std::system(("bash -c " + shellQuoted(command)).c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

const std::string binary = shellQuoted(QUARRIX_BINARY);

// A private runtime folder and no session bus, so no copy running on this machine answers.
std::string isolated(const TempFolder& runtime) {
    return "env -u DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR=" + shellQuoted(runtime.path().string()) +
           " QT_QPA_PLATFORM=offscreen ";
}

}  // namespace

TEST(ProgramEntry, TheCommandLineRunsWithoutAnyDisplayPlugin) {
    // A missing platform plugin aborts any Qt application at start; the command line must not care.
    EXPECT_EQ(exitStatus("QT_QPA_PLATFORM=no-such-plugin " + binary + " --cli >/dev/null 2>&1"), 64);
    EXPECT_EQ(exitStatus("QT_QPA_PLATFORM=no-such-plugin " + binary + " --cli protect-pdf /nonexistent >/dev/null 2>&1"), 1);
}

TEST(ProgramEntry, TheDesktopApplicationStartsAndRunsItsEventLoop) {
    TempFolder runtime;
    // Still running when timeout ends it (124): it started and did not quit.
    EXPECT_EQ(exitStatus(isolated(runtime) + "timeout 2 " + binary + " >/dev/null 2>&1"), 124);
}

TEST(ProgramEntry, ALaterStartHandsItsRequestToTheRunningCopy) {
    struct Case {
        const char* name;
        std::string wrapper;  // how the whole exchange runs: on a private session bus, or without one
    };
    const bool hasBus = exitStatus("command -v dbus-run-session >/dev/null") == 0;
    const Case cases[] = {{"session bus", hasBus ? "dbus-run-session -- " : ""}, {"socket", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.wrapper.empty() && std::string(c.name) == "session bus") continue;
        TempFolder runtime;
        std::string environment = "export XDG_RUNTIME_DIR=" + shellQuoted(runtime.path().string()) +
                                  " QT_QPA_PLATFORM=offscreen; ";
        if (std::string(c.name) == "socket") environment += "unset DBUS_SESSION_BUS_ADDRESS; ";
        // The first start runs for a while; the later ones must end at once with status 0, and
        // the first must still be running afterwards.
        const std::string script =
            environment + "timeout 20 " + binary + " >/dev/null 2>&1 & first=$!; " +
            "for i in $(seq 50); do [ -e \"$XDG_RUNTIME_DIR/com.velmora.Quarrix.lock\" ] && break; " +
            "dbus-send --session --dest=com.velmora.Quarrix --print-reply /com/velmora/Quarrix "
            "org.freedesktop.DBus.Peer.Ping >/dev/null 2>&1 && break; sleep 0.1; done; " +
            "timeout 5 " + binary + " --toggle-pause || exit 11; " +
            "timeout 5 " + binary + " a.png 'quarrix://run?action=open' || exit 12; " +
            "kill -0 $first || exit 13; kill $first; wait $first; exit 0";
        EXPECT_EQ(exitStatus(c.wrapper + "bash -c " + shellQuoted(script) + " 2>/dev/null"), 0);
    }
}

TEST(ProgramEntry, ToggleWithNothingRunningStartsNothing) {
    TempFolder runtime;
    EXPECT_EQ(exitStatus(isolated(runtime) + "timeout 5 " + binary + " --toggle-pause"), 0);
    EXPECT_EQ(exitStatus(isolated(runtime) + binary + " --service >/dev/null 2>&1"), 64);
}
