// Memory comes back after a video job: the program, started in the background as the file
// manager starts it, runs one compress-video job handed to it as a tool link, and within a
// generous deadline after the job ends uses no more than 100 MB above what it used idle before.
#include "support/private_display.h"
#include "support/sanitizers.h"
#include "support/shell.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace {

using quarrix::testing::PrivateDisplay;
using quarrix::testing::TempFolder;
using quarrix::testing::commandOutput;
using quarrix::testing::shellQuoted;

bool hasTools(const PrivateDisplay& display) {
    return !display.name().empty() &&
           commandOutput("for tool in dbus-run-session dbus-send ffmpeg; do command -v $tool >/dev/null || echo missing; done")
               .empty();
}

}  // namespace

TEST(VideoJobMemory, ABackgroundCompressVideoJobGivesItsMemoryBack) {
    if (quarrix::testing::isUnderAddressSanitizer) GTEST_SKIP() << "a sanitizer build's memory is not the program's";
    const PrivateDisplay display;
    if (!hasTools(display)) GTEST_SKIP() << "needs Xvfb, dbus-run-session, dbus-send and ffmpeg";
    TempFolder home;
    const auto clip = home / "clip.mp4";
    // Three seconds of 1080p with grain: enough for the encoder to fill its look-ahead with
    // full-size pictures, as a real clip does.
    ASSERT_EQ(std::system(("ffmpeg -nostdin -v error -y -f lavfi -i 'testsrc2=size=1920x1080:rate=30,noise=alls=8:allf=t' "
                           "-t 3 -c:v libx264 -preset ultrafast -crf 20 -pix_fmt yuv420p " +
                           shellQuoted(clip.string()))
                              .c_str()),
              0);
    const std::string script =
        "export QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME=" + shellQuoted((home / "config").string()) +
        " XDG_RUNTIME_DIR=" + shellQuoted(home.path().string()) + "; "
        "rss() { awk '/^VmRSS:/ { print $2 }' /proc/$app/status; }; " +
        shellQuoted(QUARRIX_BINARY) + " --background >/dev/null 2>&1 & app=$!; trap 'kill $app 2>/dev/null' EXIT; "
        "for i in $(seq 600); do dbus-send --session --print-reply --dest=org.freedesktop.DBus / "
        "org.freedesktop.DBus.NameHasOwner string:com.velmora.Quarrix 2>/dev/null | grep -q 'boolean true' && break; "
        "sleep 0.1; done; sleep 3; idle=$(rss); echo \"idle $idle\"; "
        "timeout 120 " + shellQuoted(QUARRIX_BINARY) + " " +
        shellQuoted("quarrix://run?action=compressVideo&path=" + clip.string()) + " >/dev/null 2>&1; "
        // The output is moved into place as the job's last step; the deadlines are for a machine
        // busy with other work.
        "for i in $(seq 1200); do [ -e " + shellQuoted((home / "clip-compressed.mp4").string()) + " ] && break; "
        "sleep 0.5; done; echo \"peak $(awk '/^VmHWM:/ { print $2 }' /proc/$app/status)\"; "
        "for i in $(seq 180); do now=$(rss); [ $((now - idle)) -lt 102400 ] && break; sleep 1; done; "
        "echo \"after $(ls " + shellQuoted(home.path().string()) + " | grep -c compressed) $now\"";
    const std::string out = commandOutput("DISPLAY=" + display.name() + " dbus-run-session -- bash -c " +
                                          shellQuoted(script) + " 2>&1 </dev/null");
    std::smatch idle, after;
    ASSERT_TRUE(std::regex_search(out, idle, std::regex("idle (\\d+)"))) << out;
    ASSERT_TRUE(std::regex_search(out, after, std::regex("after 1 (\\d+)"))) << out;
    EXPECT_LT(std::stol(after[1]) - std::stol(idle[1]), 100 * 1024) << out;
}
