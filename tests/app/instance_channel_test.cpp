// The hand-over end to end: later starts of the real program give their requests to a stand-in
// running copy (instance_stand_in.cpp) over a private session bus, or over the socket when there
// is none, and the stand-in's log shows what it acted on.
#include "support/shell.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using quarrix::testing::TempFolder;
using quarrix::testing::shellQuoted;

const std::string binary = shellQuoted(QUARRIX_BINARY);
const std::string standIn = shellQuoted(QUARRIX_STAND_IN);

int exitStatus(const std::string& command) {
    const int raw = std::system(("bash -c " + shellQuoted(command)).c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

bool has(const char* tool) { return exitStatus(std::string("command -v ") + tool + " >/dev/null") == 0; }

std::vector<std::string> lines(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::vector<std::string> all;
    for (std::string line; std::getline(in, line);) all.push_back(line);
    return all;
}

// How many times each line occurs.
std::map<std::string, int> tally(const std::vector<std::string>& all) {
    std::map<std::string, int> counts;
    for (const std::string& line : all) ++counts[line];
    return counts;
}

enum class Channel { Bus, Socket };

class HandOver : public ::testing::TestWithParam<Channel> {
protected:
    void SetUp() override {
        if (GetParam() == Channel::Bus && !has("dbus-run-session")) GTEST_SKIP() << "needs dbus-run-session";
    }

    // Runs `script` with the stand-in running (its pid in $server, its log in $log), on a private
    // session bus of its own or with none, and returns the script's exit status.
    int withStandIn(const std::string& script) {
        const std::string body =
            "export XDG_RUNTIME_DIR=" + shellQuoted(m_runtime.path().string()) + " QT_QPA_PLATFORM=offscreen; " +
            "log=" + shellQuoted(log().string()) + "; work=" + shellQuoted(m_work.path().string()) + "; " +
            standIn + " \"$log\" 2>/dev/null & server=$!; trap 'kill -CONT $server; kill $server' EXIT; " +
            "for i in $(seq 600); do grep -qx ready \"$log\" && break; sleep 0.1; done; " +
            "grep -qx ready \"$log\" || exit 90; " + script;
        if (GetParam() == Channel::Bus) return exitStatus("dbus-run-session -- bash -c " + shellQuoted(body));
        return exitStatus("env -u DBUS_SESSION_BUS_ADDRESS bash -c " + shellQuoted(body));
    }

    std::filesystem::path log() const { return m_work / "log"; }
    std::filesystem::path work(const char* name) const { return m_work / name; }

private:
    TempFolder m_runtime, m_work;
};

INSTANTIATE_TEST_SUITE_P(Channels, HandOver, ::testing::Values(Channel::Bus, Channel::Socket),
                         [](const auto& info) { return info.param == Channel::Bus ? "Bus" : "Socket"; });

TEST_P(HandOver, EveryStartOfABurstIsTakenOnceThoughTheRunningCopyStalls) {
    // 200 starts at once; after the first few are taken the running copy stops for 12 s, and the
    // second hundred start while it is stopped. Every start must end with 0 and every request be
    // acted on exactly once.
    const std::string script =
        "send() { timeout 120 " + binary + " \"/burst/$1\" >/dev/null 2>&1; echo \"$1 $?\" >> \"$work/exits\"; }; "
        "pids=(); for i in $(seq 100); do send $i & pids+=($!); done; "
        "for i in $(seq 1200); do [ $(grep -c '^handled' \"$log\") -ge 10 ] && break; sleep 0.05; done; "
        "kill -STOP $server; "
        "for i in $(seq 101 200); do send $i & pids+=($!); done; "
        "sleep 12; kill -CONT $server; wait \"${pids[@]}\"; "
        "for i in $(seq 600); do [ $(grep -c '^done' \"$log\") -ge 200 ] && break; sleep 0.1; done; exit 0";
    ASSERT_EQ(withStandIn(script), 0);

    const auto exits = lines(work("exits"));
    EXPECT_EQ(exits.size(), 200u);
    for (const std::string& line : exits) EXPECT_EQ(line.substr(line.find(' ')), " 0") << line;
    std::vector<std::string> handled;
    for (const std::string& line : lines(log()))
        if (line.rfind("handled ", 0) == 0) handled.push_back(line);
    EXPECT_EQ(handled.size(), 200u);
    const auto counts = tally(handled);
    for (int index = 1; index <= 200; ++index)
        EXPECT_EQ(counts.count("handled /burst/" + std::to_string(index)) ? counts.at("handled /burst/" + std::to_string(index)) : 0, 1)
            << index;
}

TEST_P(HandOver, ARequestIsTakenAtOnceWhileAnotherHoldsADialogOrTheMainThread) {
    // The first request holds a modal dialog for 10 s, the second then keeps the main thread busy
    // for 10 s; the third is still taken at once (its start ends before the dialog closes), and
    // each is acted on once: no start asks again because acting took long.
    const std::string script =
        "timeout 60 " + binary + " /hold-dialog || exit 11; "
        "for i in $(seq 600); do grep -qx 'handled /hold-dialog' \"$log\" && break; sleep 0.1; done; "
        "timeout 60 " + binary + " /hold-busy || exit 12; "
        "for i in $(seq 600); do grep -qx 'handled /hold-busy' \"$log\" && break; sleep 0.1; done; "
        "timeout 60 " + binary + " /plain || exit 13; "
        "grep -q '^done /hold-dialog' \"$log\" && exit 14; "
        "for i in $(seq 1200); do [ $(grep -c '^done' \"$log\") -ge 3 ] && break; sleep 0.1; done; "
        "sleep 1; exit 0";
    ASSERT_EQ(withStandIn(script), 0);
    const auto counts = tally(lines(log()));
    for (const char* request : {"/hold-dialog", "/hold-busy", "/plain"}) {
        EXPECT_EQ(counts.count(std::string("handled ") + request) ? counts.at(std::string("handled ") + request) : 0, 1)
            << request;
    }
}

TEST_P(HandOver, AStartThatCannotHandOverSaysSoAndNeverBecomesASecondCopy) {
    // The running copy stays stopped for longer than a start waits. The start gives up with a
    // message and a failure status; it does not become a running copy of its own (the stand-in
    // still holds the name afterwards), and the running copy, once it goes on, leaves alone the
    // request its start gave up on while it takes the next one.
    const std::string script =
        "kill -STOP $server; timeout 120 " + binary + " /given-up 2> \"$work/stderr\"; echo $? > \"$work/exits\"; "
        "kill -CONT $server; timeout 60 " + binary + " /next || exit 11; "
        "for i in $(seq 600); do grep -q '^done /next' \"$log\" && break; sleep 0.1; done; exit 0";
    ASSERT_EQ(withStandIn(script), 0);
    EXPECT_EQ(lines(work("exits")), std::vector<std::string>{"69"});
    EXPECT_EQ(lines(work("stderr")),
              std::vector<std::string>{"Quarrix is running but didn’t take this request within 30 seconds, so it "
                                       "was not handed over. Try again in a moment, or quit Quarrix and start it "
                                       "again."});
    std::vector<std::string> handled;
    for (const std::string& line : lines(log()))
        if (line.rfind("handled ", 0) == 0) handled.push_back(line);
    EXPECT_EQ(handled, std::vector<std::string>{"handled /next"});
}

TEST_P(HandOver, AStartFromARemovedFolderHandsOverLinksAndFullPathsOnly) {
    // The shell sits in a folder that no longer exists.
    const std::string script =
        "mkdir \"$work/gone\" && cd \"$work/gone\" && rmdir \"$work/gone\" || exit 10; "
        "timeout 60 " + binary + " relative.png 2> \"$work/stderr\"; echo \"relative $?\" >> \"$work/exits\"; "
        "timeout 60 " + binary + " 'quarrix://run?action=rotate&path=/pictures/p01.jpg' 2>/dev/null; "
        "echo \"link $?\" >> \"$work/exits\"; "
        "timeout 60 " + binary + " /pictures/p02.jpg 2>/dev/null; echo \"absolute $?\" >> \"$work/exits\"; "
        "for i in $(seq 600); do grep -q '^done /pictures/p02.jpg' \"$log\" && break; sleep 0.1; done; exit 0";
    ASSERT_EQ(withStandIn(script), 0);
    EXPECT_EQ(lines(work("exits")), (std::vector<std::string>{"relative 66", "link 0", "absolute 0"}));
    const auto stderrLines = lines(work("stderr"));
    ASSERT_EQ(stderrLines.size(), 1u);
    EXPECT_EQ(stderrLines.front(),
              "Quarrix can’t find “relative.png”: the folder it was started in no longer exists. "
              "Give the file’s full path.");
    std::vector<std::string> handled;
    for (const std::string& line : lines(log()))
        if (line.rfind("handled ", 0) == 0) handled.push_back(line);
    EXPECT_EQ(handled, (std::vector<std::string>{"handled quarrix://run?action=rotate&path=/pictures/p01.jpg",
                                                 "handled /pictures/p02.jpg"}));
}

TEST_P(HandOver, HelpVersionAndUnknownOptionsAreAnsweredHereAndNeverHandedOver) {
    // Each start's status and first line of output; then a plain request, so that everything
    // before it has surely reached the running copy if it was sent at all.
    const std::string script =
        "for word in --help -h --version -v --frob; do timeout 60 " + binary +
        " $word > \"$work/out\" 2> \"$work/err\"; echo \"$word $? $(head -n1 \"$work/out\")|$(head -n1 \"$work/err\")\" "
        ">> \"$work/exits\"; done; timeout 60 " + binary + " /after || exit 11; "
        "for i in $(seq 600); do grep -q '^done /after' \"$log\" && break; sleep 0.1; done; exit 0";
    ASSERT_EQ(withStandIn(script), 0);
    const std::string help = "Quarrix runs batch tools on images, PDFs, text, Lottie, SVG, video and audio.|";
    const std::string version = std::string("Quarrix ") + QUARRIX_VERSION + "|";
    EXPECT_EQ(lines(work("exits")),
              (std::vector<std::string>{"--help 0 " + help, "-h 0 " + help, "--version 0 " + version,
                                        "-v 0 " + version,
                                        "--frob 64 |Unknown option “--frob”. Put -- before a file whose name starts with -."}));
    std::vector<std::string> handled;
    for (const std::string& line : lines(log()))
        if (line.rfind("handled ", 0) == 0) handled.push_back(line);
    EXPECT_EQ(handled, std::vector<std::string>{"handled /after"});
}

TEST(HandOverStart, AStartFromARemovedFolderWithNoRunningCopyNeitherAbortsNorHangs) {
    TempFolder runtime, work;
    const std::string isolated = "export XDG_RUNTIME_DIR=" + shellQuoted(runtime.path().string()) +
                                 " QT_QPA_PLATFORM=offscreen; unset DBUS_SESSION_BUS_ADDRESS; "
                                 "mkdir " + shellQuoted((work / "gone").string()) + " && cd " +
                                 shellQuoted((work / "gone").string()) + " && rmdir " +
                                 shellQuoted((work / "gone").string()) + " || exit 10; ";
    // Nothing to pause: ends with 0. The desktop application starts and keeps running until
    // timeout ends it (124), where it used to abort (134).
    EXPECT_EQ(exitStatus(isolated + "timeout 60 " + binary + " --toggle-pause"), 0);
    EXPECT_EQ(exitStatus(isolated + "timeout 5 " + binary + " --background >/dev/null 2>&1"), 124);
}

// The system's own Python: a per-user installation may be out of the other user's reach.
TEST(HandOverBus, ARequestAskedAgainUnderItsIdIsActedOnOnce) {
    if (!has("dbus-run-session") || !has("dbus-send")) GTEST_SKIP() << "needs dbus-run-session and dbus-send";
    TempFolder runtime, work;
    // Each call is answered; the second under the same id is dropped, a new id is taken again.
    const std::string call = "dbus-send --session --print-reply --dest=com.velmora.Quarrix /com/velmora/Quarrix "
                             "com.velmora.Quarrix.HandleOnce ";
    const std::string script =
        "export XDG_RUNTIME_DIR=" + shellQuoted(runtime.path().string()) + " QT_QPA_PLATFORM=offscreen; log=" +
        shellQuoted((work / "log").string()) + "; " + standIn + " \"$log\" 2>/dev/null & server=$!; "
        "trap 'kill $server' EXIT; for i in $(seq 600); do grep -qx ready \"$log\" && break; sleep 0.1; done; " +
        call + "string:one array:string:/asked-twice string:/ string: >/dev/null || exit 11; " + call +
        "string:one array:string:/asked-twice string:/ string: >/dev/null || exit 12; " + call +
        "string:two array:string:/asked-twice string:/ string: >/dev/null || exit 13; " +
        "for i in $(seq 600); do [ $(grep -c '^done' \"$log\") -ge 2 ] && break; sleep 0.1; done; sleep 1";
    ASSERT_EQ(exitStatus("dbus-run-session -- bash -c " + shellQuoted(script) + " 2>/dev/null"), 0);
    const auto log = lines(work / "log");
    EXPECT_EQ(std::count(log.begin(), log.end(), "handled /asked-twice"), 2);
}

bool canActAsAnotherUser() { return ::geteuid() == 0 && has("setpriv") && has("/usr/bin/python3"); }
const std::string asNobody = "setpriv --reuid=65534 --regid=65534 --clear-groups ";

TEST(HandOverFolder, AFallbackFolderThatIsNotPrivateIsRefused) {
    struct Case {
        const char* name;
        std::string prepare;  // shell lines that lay out "$folder" before the starts
        int exit;             // of each start
        std::string problem;  // the end of the sentence on stderr; empty when none
    };
    std::vector<Case> cases = {
        {"missing: made private", "", 0, ""},
        {"open to all", "mkdir -m 700 \"$folder\" && chmod 0777 \"$folder\"", 69, "other users can open it"},
    };
    if (::geteuid() == 0)
        cases.push_back({"another user's", "mkdir -m 700 \"$folder\" && chown 65534:65534 \"$folder\"", 69,
                         "it belongs to another user"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder temporary, work;
        // No bus and no runtime folder from the session: the fallback under $TMPDIR.
        const std::string script =
            "unset DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR; export TMPDIR=" + shellQuoted(temporary.path().string()) +
            " QT_QPA_PLATFORM=offscreen; folder=\"$TMPDIR/runtime-$(id -un)\"; work=" +
            shellQuoted(work.path().string()) + "; " + (c.prepare.empty() ? "" : c.prepare + " || exit 10; ") +
            "timeout 60 " + binary + " --toggle-pause 2>> \"$work/stderr\"; echo $? >> \"$work/exits\"; " +
            (c.exit == 0 ? "" : "timeout 60 " + binary + " /picture.png 2>> \"$work/stderr\"; echo $? >> \"$work/exits\"; ") +
            "stat -c %a \"$folder\" > \"$work/mode\"; ls -A \"$folder\" > \"$work/inside\"";
        ASSERT_EQ(exitStatus(script), 0);
        const std::string status = std::to_string(c.exit);
        EXPECT_EQ(lines(work / "exits"), std::vector<std::string>(c.exit == 0 ? 1 : 2, status));
        if (c.problem.empty()) {
            EXPECT_EQ(lines(work / "mode"), std::vector<std::string>{"700"});
            EXPECT_TRUE(lines(work / "stderr").empty());
        } else {
            // Nothing of ours was put into it, and the user is told why.
            EXPECT_TRUE(lines(work / "inside").empty());
            const std::string folder = (temporary / "runtime-").string();
            for (const std::string& line : lines(work / "stderr")) {
                EXPECT_EQ(line.rfind("Quarrix can’t use “" + folder, 0), 0u) << line;
                EXPECT_NE(line.find("” to reach its running copy: " + c.problem +
                                    ". Set XDG_RUNTIME_DIR to a folder that only you can open."),
                          std::string::npos)
                    << line;
            }
            EXPECT_EQ(lines(work / "stderr").size(), 2u);
        }
    }
}

TEST(HandOverPeer, AListenerOfAnotherUserReceivesNothing) {
    if (!canActAsAnotherUser()) GTEST_SKIP() << "needs root, setpriv and /usr/bin/python3";
    TempFolder runtime, theirs;
    ASSERT_EQ(::chown(theirs.path().c_str(), 65534, 65534), 0);
    // Another user's program listens on a socket that ends up where ours belongs; it counts the
    // bytes each caller sends it.
    const std::string listener =
        "import os, socket, sys\n"
        "s = socket.socket(socket.AF_UNIX); s.bind(sys.argv[1]); os.chmod(sys.argv[1], 0o777); s.listen(8)\n"
        "open(sys.argv[2] + '.ready', 'w').close()\n"
        "s.settimeout(120)\n"
        "c, _ = s.accept(); c.settimeout(30); total = 0\n"
        "while True:\n"
        "    data = c.recv(65536)\n"
        "    if not data: break\n"
        "    total += len(data)\n"
        "open(sys.argv[2], 'w').write(str(total))\n";
    const std::string script =
        "export XDG_RUNTIME_DIR=" + shellQuoted(runtime.path().string()) + "; unset DBUS_SESSION_BUS_ADDRESS; "
        "theirs=" + shellQuoted(theirs.path().string()) + "; " + asNobody + "/usr/bin/python3 -c " + shellQuoted(listener) +
        " \"$theirs/socket\" \"$theirs/received\" & listener=$!; trap 'kill $listener 2>/dev/null' EXIT; "
        // Moved only once it is ready: moved between its creation and its opening up, the
        // listener would lose it.
        "for i in $(seq 600); do [ -e \"$theirs/received.ready\" ] && break; sleep 0.1; done; "
        "mv \"$theirs/socket\" \"$XDG_RUNTIME_DIR/com.velmora.Quarrix.socket\" || exit 10; "
        // No copy of ours runs, so there is nothing to pause.
        "timeout 60 " + binary + " --toggle-pause || exit 11; "
        "for i in $(seq 600); do [ -e \"$theirs/received\" ] && break; sleep 0.1; done; exit 0";
    ASSERT_EQ(exitStatus(script), 0);
    EXPECT_EQ(lines(theirs / "received"), std::vector<std::string>{"0"});
}

TEST(HandOverPeer, TheRunningCopyActsOnceOnEachRequestAndOnlyForThisUser) {
    if (!canActAsAnotherUser()) GTEST_SKIP() << "needs root, setpriv and /usr/bin/python3";
    // One request in the socket's layout, sent a number of times under the same id by a process of
    // this user (root) to a stand-in of this user, and to one of another user's; it prints the
    // answers, nothing for a connection that got none.
    const std::string client =
        "import socket, struct, sys\n"
        "def text(t):\n"
        "    b = t.encode('utf-16-be'); return struct.pack('>I', len(b)) + b\n"
        "body = struct.pack('>I', 1) + text(sys.argv[2]) + text('/') + text('') + text(sys.argv[2])\n"
        "answers = ''\n"
        "for _ in range(int(sys.argv[3])):\n"
        "    s = socket.socket(socket.AF_UNIX); s.settimeout(60); s.connect(sys.argv[1])\n"
        "    try:\n"
        "        s.sendall(struct.pack('>Q', len(body)) + body)\n"
        "        answers += s.recv(1).decode()\n"
        "    except OSError:\n"
        "        pass\n"
        "print(answers)\n";
    TempFolder ours, theirs;
    ASSERT_EQ(::chown(theirs.path().c_str(), 65534, 65534), 0);
    const struct {
        const TempFolder& home;
        std::string as;
        const char* request;
        int times;
        const char* answer;
        int handled;
    } cases[] = {{ours, "", "/from-the-same-user", 2, "11", 1}, {theirs, asNobody, "/from-another-user", 1, "", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        const std::string home = shellQuoted(c.home.path().string());
        const std::string script =
            "unset DBUS_SESSION_BUS_ADDRESS; export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=" + home + "; "
            "log=" + home + "/log; " + c.as + standIn + " \"$log\" 2>/dev/null & server=$!; trap 'kill $server' EXIT; "
            "for i in $(seq 600); do grep -qx ready \"$log\" 2>/dev/null && break; sleep 0.1; done; "
            "/usr/bin/python3 -c " + shellQuoted(client) + " \"$XDG_RUNTIME_DIR/com.velmora.Quarrix.socket\" " + c.request + " " + std::to_string(c.times) +
            " > " + home + "/answer || exit 11; "
            "for i in $(seq 50); do grep -q '^done' \"$log\" && break; sleep 0.1; done; exit 0";
        ASSERT_EQ(exitStatus(script), 0);
        EXPECT_EQ(lines(c.home / "answer"), std::vector<std::string>{c.answer});
        const auto log = lines(c.home / "log");
        EXPECT_EQ(std::count(log.begin(), log.end(), std::string("handled ") + c.request), c.handled);
    }
}

}  // namespace
