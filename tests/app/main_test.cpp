// The program entry: the command line never touches Qt; the desktop branch starts and keeps
// running its event loop, and a later start hands its request to it and ends.
#include "support/private_display.h"
#include "support/shell.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using quarrix::testing::PrivateDisplay;
using quarrix::testing::TempFolder;
using quarrix::testing::shellQuoted;

int exitStatus(const std::string& command) {
    const int raw = std::system(("bash -c " + shellQuoted(command)).c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

const std::string binary = shellQuoted(QUARRIX_BINARY);

// Shell lines that start the program without a window on the private session bus of the
// surrounding dbus-run-session, stop it when the script ends, and wait until it owns its name.
std::string startedOnTheBus(const TempFolder& runtime, const std::string& display) {
    return "export XDG_RUNTIME_DIR=" + shellQuoted(runtime.path().string()) + " DISPLAY=" + display + "; " +
           binary + " --background >/dev/null 2>&1 & first=$!; trap 'kill $first 2>/dev/null' EXIT; " +
           "for i in $(seq 600); do dbus-send --session --print-reply --dest=org.freedesktop.DBus / "
           "org.freedesktop.DBus.NameHasOwner string:com.velmora.Quarrix 2>/dev/null | grep -q 'boolean true' && break; "
           "sleep 0.1; done; ";
}

bool hasDesktopTestTools() {
    return exitStatus("command -v dbus-run-session >/dev/null && command -v dbus-send >/dev/null") == 0;
}

// A private runtime folder and no session bus, so no copy running on this machine answers.
std::string isolated(const TempFolder& runtime) {
    return "env -u DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR=" + shellQuoted(runtime.path().string()) +
           " QT_QPA_PLATFORM=offscreen ";
}

}  // namespace

TEST(ProgramEntry, TheCommandLineRunsWithoutAnyDisplayPlugin) {
    // A missing platform plugin aborts any Qt application at start; the command line must not care.
    EXPECT_EQ(exitStatus("QT_QPA_PLATFORM=no-such-plugin " + binary + " --cli >/dev/null 2>&1"), 64);
    // The file named isn't there: its line, and the status of a failed file.
    EXPECT_EQ(exitStatus("QT_QPA_PLATFORM=no-such-plugin " + binary + " --cli protect-pdf /nonexistent >/dev/null 2>&1"), 2);
}

// A start's whole answer: what it printed on each stream and how it ended.
struct Transcript {
    std::string out, err;
    int status = -1;
};

Transcript transcriptOf(const std::string& command) {
    TempFolder streams;
    const std::string out = shellQuoted((streams / "out").string()), err = shellQuoted((streams / "err").string());
    Transcript transcript;
    transcript.status = exitStatus(command + " >" + out + " 2>" + err + " </dev/null");
    transcript.out = quarrix::testing::commandOutput("cat " + out);
    transcript.err = quarrix::testing::commandOutput("cat " + err);
    return transcript;
}

TEST(ProgramEntry, HelpVersionAndMistakesAnswerWithoutADisplay) {
    TempFolder runtime;
    // No display of any kind, no platform chosen, no session bus and no running copy: Qt would
    // abort (134) if it were asked to start.
    const std::string noDisplay = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u DBUS_SESSION_BUS_ADDRESS "
                                  "XDG_RUNTIME_DIR=" + shellQuoted(runtime.path().string()) + " timeout 60 " + binary;
    const std::string version = std::string("Quarrix ") + QUARRIX_VERSION + "\n";
    const std::string noSession =
        "Quarrix needs a graphical session to show its window, and none was found (DISPLAY and WAYLAND_DISPLAY are "
        "unset). To run a tool in the terminal, use quarrix --cli.\n";
    const std::string usage =
        "Usage: quarrix [files or folders…]\n"
        "       quarrix 'quarrix://run?action=…&path=…'\n"
        "       quarrix --toggle-pause\n"
        "       quarrix --service TOOL[:SETTING] -- FILES…\n"
        "       quarrix --background\n"
        "       quarrix --cli <tool> [options] <files or folders…>\n"
        "       quarrix --help | --version\n";
    struct Case {
        const char* name;
        std::string arguments;
        int status;
        std::string out, err;  // "help" stands for the help text, checked by its lines below
    };
    const Case cases[] = {
        {"--version", "--version", 0, version, ""},
        {"-v", "-v", 0, version, ""},
        {"version after a file", "photo.png -v", 0, version, ""},
        {"--help", "--help", 0, "help", ""},
        {"-h", "-h", 0, "help", ""},
        {"an unknown option", "--frob", 64, "",
         "Unknown option “--frob”. Put -- before a file whose name starts with -.\n" + usage},
        {"an unknown option after a file", "photo.png -x", 64, "",
         "Unknown option “-x”. Put -- before a file whose name starts with -.\n" + usage},
        {"a plain start", "", 69, "", noSession},
        {"a start with a file", "photo.png", 69, "", noSession},
        {"a file named like an option, after --", "-- --help", 69, "", noSession},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Transcript transcript = transcriptOf(noDisplay + " " + c.arguments);
        EXPECT_EQ(transcript.status, c.status);
        EXPECT_EQ(transcript.err, c.err);
        if (c.out != "help") {
            EXPECT_EQ(transcript.out, c.out);
            continue;
        }
        for (const char* line : {"\n  quarrix [files or folders…]\n", "\n  quarrix --cli <tool> [options] <files or folders…>\n",
                                 "\n      `quarrix --cli` alone lists the tools and their options.\n",
                                 "\n  quarrix --toggle-pause\n",
                                 // A link names its tool as links do; the command line's name opens the window.
                                 "\n  quarrix 'quarrix://run?action=compressVideo&path=<file>'\n",
                                 "(compressVideo, rotatePDF,\n", "not as --cli does (compress-video).\n",
                                 "\n  quarrix --version, -v   Show the version.\n"})
            EXPECT_NE(transcript.out.find(line), std::string::npos) << line << " in\n" << transcript.out;
    }

    // A display that is named but can't be reached ends the same way, after Qt's own lines.
    const Transcript unreachable = transcriptOf(
        "env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS QT_QPA_PLATFORM=no-such-plugin "
        "XDG_RUNTIME_DIR=" + shellQuoted(runtime.path().string()) + " timeout 60 " + binary + " photo.png");
    EXPECT_EQ(unreachable.status, 69);
    const std::string ending = "Quarrix couldn’t open its window: the graphical session can’t be reached. To run a "
                               "tool in the terminal, use quarrix --cli.\n";
    ASSERT_GE(unreachable.err.size(), ending.size());
    EXPECT_EQ(unreachable.err.substr(unreachable.err.size() - ending.size()), ending);
    EXPECT_EQ(unreachable.out, "");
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
            environment + "timeout 300 " + binary + " >/dev/null 2>&1 & first=$!; " +
            "for i in $(seq 600); do [ -e \"$XDG_RUNTIME_DIR/com.velmora.Quarrix.lock\" ] && break; " +
            "dbus-send --session --dest=com.velmora.Quarrix --print-reply /com/velmora/Quarrix "
            "org.freedesktop.DBus.Peer.Ping >/dev/null 2>&1 && break; sleep 0.1; done; " +
            "timeout 60 " + binary + " --toggle-pause || exit 11; " +
            "timeout 60 " + binary + " a.png 'quarrix://run?action=open' || exit 12; " +
            "kill -0 $first || exit 13; kill $first; wait $first; exit 0";
        EXPECT_EQ(exitStatus(c.wrapper + "bash -c " + shellQuoted(script) + " 2>/dev/null"), 0);
    }
}

TEST(ProgramEntry, AToolLinkRunsItsJobInTheRunningCopyAndSigtermQuits) {
    TempFolder runtime, pictures;
    const std::string picture = (pictures / "photo.png").string();
    ASSERT_EQ(exitStatus("ffmpeg -nostdin -v error -f lavfi -i color=c=red:s=32x16 -frames:v 1 " + shellQuoted(picture)),
              0);
    const std::string link = "quarrix://run?action=rotate&setting=rotateLeft&path=" + picture;
    // The first start runs; a second start hands the link over and ends; the job writes the
    // turned picture beside the original with no window; SIGTERM then ends the first start.
    const std::string script =
        "export XDG_RUNTIME_DIR=" + shellQuoted(runtime.path().string()) + " QT_QPA_PLATFORM=offscreen; " +
        "unset DBUS_SESSION_BUS_ADDRESS; " + binary + " >/dev/null 2>&1 & first=$!; " +
        "for i in $(seq 600); do [ -S \"$XDG_RUNTIME_DIR/com.velmora.Quarrix.socket\" ] && break; sleep 0.1; done; " +
        "timeout 60 " + binary + " " + shellQuoted(link) + " || exit 11; " +
        "for i in $(seq 600); do [ $(ls " + shellQuoted(pictures.path().string()) + " | wc -l) -ge 2 ] && break; sleep 0.1; done; " +
        "kill -TERM $first; wait $first; exit $?";
    EXPECT_EQ(exitStatus(script), 0);
    const auto names = pictures.entries();
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names.front(), "photo-rotated.png");
    EXPECT_EQ(exitStatus("vipsheader -f height " + shellQuoted((pictures / names.front()).string()) + " | grep -qx 32"), 0);
}

TEST(ProgramEntry, TheSessionBusStartsTheProgramForACallAndTheCallRuns) {
    if (exitStatus("command -v dbus-run-session >/dev/null && command -v dbus-send >/dev/null") != 0)
        GTEST_SKIP() << "needs dbus-run-session and dbus-send";
    TempFolder runtime, data, pictures;
    const std::string picture = (pictures / "photo.png").string();
    ASSERT_EQ(exitStatus("ffmpeg -nostdin -v error -f lavfi -i color=c=red:s=32x16 -frames:v 1 " + shellQuoted(picture)),
              0);
    std::filesystem::create_directories(data / "dbus-1" / "services");
    std::ofstream(data / "dbus-1" / "services" / "com.velmora.Quarrix.service")
        << "[D-BUS Service]\nName=com.velmora.Quarrix\nExec=/usr/bin/env QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="
        << runtime.path().string() << " " << QUARRIX_BINARY << " --background\n";
    const std::string link = "quarrix://run?action=rotate&setting=rotateLeft&path=" + picture;
    // Nothing runs; the call alone starts the program, which then runs the link's job.
    const std::string script =
        "dbus-send --session --print-reply --reply-timeout=120000 --dest=com.velmora.Quarrix /com/velmora/Quarrix "
        "com.velmora.Quarrix.Handle array:string:" + shellQuoted(link) + " string:/ string: >/dev/null || exit 11; " +
        "for i in $(seq 600); do [ $(ls " + shellQuoted(pictures.path().string()) + " | wc -l) -ge 2 ] && exit 0; "
        "sleep 0.1; done; exit 12";
    // The bus reads its service folders when it starts.
    EXPECT_EQ(exitStatus("XDG_DATA_HOME=" + shellQuoted(data.path().string()) + " dbus-run-session -- bash -c " +
                         shellQuoted("(" + script + "); status=$?; kill $(dbus-send --session --print-reply "
                                              "--dest=org.freedesktop.DBus / "
                                              "org.freedesktop.DBus.GetConnectionUnixProcessID "
                                              "string:com.velmora.Quarrix | awk '/uint32/ {print $2}'); "
                                              "exit $status") +
                         " >/dev/null 2>&1 </dev/null"),
              0);
    EXPECT_TRUE(std::filesystem::exists(pictures / "photo-rotated.png"));
}

TEST(ProgramEntry, QuittingDuringAJobLeavesNothingHalfDone) {
    TempFolder runtime, videos;
    const std::string clip = (videos / "clip.mp4").string();
    ASSERT_EQ(exitStatus("ffmpeg -nostdin -v error -f lavfi -i testsrc=size=1280x720:rate=30 -t 30 -pix_fmt yuv420p "
                         "-c:v libx264 -preset ultrafast " + shellQuoted(clip)),
              0);
    const std::string link = "quarrix://run?action=compressVideo&path=" + clip;
    // The job starts (its staging folder appears beside the clip), then the session ends it.
    const std::string script =
        "export XDG_RUNTIME_DIR=" + shellQuoted(runtime.path().string()) + " QT_QPA_PLATFORM=offscreen; " +
        "unset DBUS_SESSION_BUS_ADDRESS; " + binary + " >/dev/null 2>&1 & first=$!; " +
        "for i in $(seq 600); do [ -S \"$XDG_RUNTIME_DIR/com.velmora.Quarrix.socket\" ] && break; sleep 0.1; done; " +
        "timeout 60 " + binary + " " + shellQuoted(link) + " || exit 11; " +
        "for i in $(seq 600); do ls -A " + shellQuoted(videos.path().string()) +
        " | grep -q '^.quarrix-staging' && break; sleep 0.1; done; " +
        "kill -TERM $first; wait $first; exit $?";
    EXPECT_EQ(exitStatus(script), 0);
    EXPECT_EQ(videos.entries(), std::vector<std::string>{"clip.mp4"});
}

TEST(ProgramEntry, ToggleWithNothingRunningStartsNothing) {
    TempFolder runtime;
    EXPECT_EQ(exitStatus(isolated(runtime) + "timeout 60 " + binary + " --toggle-pause"), 0);
    EXPECT_EQ(exitStatus(isolated(runtime) + binary + " --service >/dev/null 2>&1"), 64);
}

TEST(ProgramEntry, TheGlobalShortcutPausesAndResumesTheRunningJob) {
    const PrivateDisplay display;
    if (display.name().empty() || !hasDesktopTestTools())
        GTEST_SKIP() << "needs Xvfb, xdotool, dbus-run-session and dbus-send";
    TempFolder runtime, videos;
    const std::string clip = (videos / "clip.mp4").string();
    ASSERT_EQ(exitStatus("ffmpeg -nostdin -v error -f lavfi -i testsrc=size=1280x720:rate=30 -t 30 -pix_fmt yuv420p "
                         "-c:v libx264 -preset ultrafast " + shellQuoted(clip)),
              0);
    // While the job is paused the program uses (almost) no processor time; pressed again, the
    // encoder works on. Processor ticks of the running copy per second, in hundredths of a second:
    // after each press the script measures until the change shows (a loaded machine takes its
    // time to deliver the key and to schedule the encoder), and reports the quietest second
    // after the first press and the busiest after the second.
    const std::string script =
        "export QT_QPA_PLATFORM=offscreen; " + startedOnTheBus(runtime, display.name()) +
        "timeout 60 " + binary + " " + shellQuoted("quarrix://run?action=compressVideo&path=" + clip) + " || exit 11; " +
        "for i in $(seq 600); do ls -A " + shellQuoted(videos.path().string()) +
        " | grep -q '^.quarrix-staging' && break; sleep 0.1; done; "
        "cpu() { awk '{print $14 + $15}' /proc/$first/stat; }; "
        "busy() { local before=$(cpu); sleep 1; echo $(( $(cpu) - before )); }; "
        "press() { xdotool key ctrl+alt+super+space; }; "
        "press; paused=100000; for i in $(seq 60); do t=$(busy); [ $t -lt $paused ] && paused=$t; "
        "[ $paused -le 5 ] && break; done; "
        "press; resumed=0; for i in $(seq 60); do t=$(busy); [ $t -gt $resumed ] && resumed=$t; "
        "[ $resumed -ge 10 ] && break; done; echo \"$paused $resumed\"";
    const std::string ticks = quarrix::testing::commandOutput(
        "DISPLAY=" + display.name() + " dbus-run-session -- bash -c " + shellQuoted(script) + " 2>/dev/null");
    int paused = -1, resumed = -1;
    ASSERT_EQ(std::sscanf(ticks.c_str(), "%d %d", &paused, &resumed), 2) << ticks;
    EXPECT_LE(paused, 5) << "processor ticks in a second while paused";
    EXPECT_GE(resumed, 10) << "processor ticks in a second after resuming";
}

TEST(ProgramEntry, AServiceRequestForAnUnknownToolOpensItsFilesInTheWindow) {
    const PrivateDisplay display;
    if (display.name().empty() || !hasDesktopTestTools())
        GTEST_SKIP() << "needs Xvfb, xdotool, dbus-run-session and dbus-send";
    TempFolder runtime, pictures;
    const std::string picture = (pictures / "photo.png").string();
    ASSERT_EQ(exitStatus("ffmpeg -nostdin -v error -f lavfi -i color=c=red:s=32x16 -frames:v 1 " + shellQuoted(picture)),
              0);
    // No window at first; the request shows it (with the file) and runs nothing.
    const std::string script =
        "export QT_QPA_PLATFORM=xcb; " + startedOnTheBus(runtime, display.name()) +
        "sleep 1; xdotool search --onlyvisible --name '^Quarrix$' >/dev/null && exit 11; " +
        "timeout 60 " + binary + " --service no-such-tool -- " + shellQuoted(picture) + " || exit 12; " +
        "for i in $(seq 600); do xdotool search --onlyvisible --name '^Quarrix$' >/dev/null && exit 0; sleep 0.1; done; "
        "exit 13";
    EXPECT_EQ(exitStatus("DISPLAY=" + display.name() + " dbus-run-session -- bash -c " + shellQuoted(script) +
                         " >/dev/null 2>&1 </dev/null"),
              0);
    EXPECT_EQ(pictures.entries(), std::vector<std::string>{"photo.png"});
}
