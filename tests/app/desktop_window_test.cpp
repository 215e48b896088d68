// The desktop program as a user meets it, under a private X server with a window manager and a
// private session bus: the window opens centred, comes back at the size it was left at, About
// names the version the build was made as, and a file-manager action on nothing says so.
#include "support/private_display.h"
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
           commandOutput("for tool in openbox dbus-run-session import convert tesseract; do command -v $tool >/dev/null || "
                         "echo missing; done").empty();
}

// Runs `steps` with the program's helpers defined: start (waits for the window, its id in $id),
// stop, and geometry (its "WxH X,Y"). Everything is private: display, bus, settings, runtime.
std::string session(const PrivateDisplay& display, const TempFolder& home, const std::string& steps) {
    const std::string script =
        "export QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME=" + shellQuoted((home / "config").string()) +
        " XDG_RUNTIME_DIR=" + shellQuoted(home.path().string()) + "; "
        "openbox >/dev/null 2>&1 & wm=$!; trap 'kill $wm $app 2>/dev/null' EXIT; sleep 1; "
        "start() { " + shellQuoted(QUARRIX_BINARY) + " >/dev/null 2>&1 & app=$!; id=; "
        "  for i in $(seq 900); do id=$(xdotool search --onlyvisible --name '^Quarrix$' | head -1); "
        "    [ -n \"$id\" ] && break; sleep 0.1; done; [ -n \"$id\" ] || { echo no-window; exit 10; }; sleep 1; }; "
        "stop() { kill $app; wait $app; }; "
        "geometry() { xdotool getwindowgeometry $id | tr -d '\\n' | "
        "  sed 's/.*Position: \\([0-9]*\\),\\([0-9]*\\).*Geometry: \\([0-9x]*\\).*/\\3 \\1,\\2/'; }; " +
        steps;
    return commandOutput("DISPLAY=" + display.name() + " dbus-run-session -- bash -c " + shellQuoted(script) +
                         " 2>&1 </dev/null");
}

}  // namespace

TEST(DesktopWindow, OpensCentredAndComesBackAtTheSizeItWasLeftAt) {
    const PrivateDisplay display("1600x1000x24");
    if (!hasTools(display)) GTEST_SKIP() << "needs Xvfb, xdotool, openbox, dbus-run-session, ImageMagick and tesseract (display " << display.name() << ")";
    TempFolder home;
    const std::string out = session(display, home,
                                    "start; echo \"first $(geometry)\"; xdotool windowsize $id 1000 700; sleep 2; stop; "
                                    "start; echo \"second $(geometry)\"; stop");
    std::smatch first, second;
    ASSERT_TRUE(std::regex_search(out, first, std::regex("first (\\d+)x(\\d+) (\\d+),(\\d+)"))) << out;
    ASSERT_TRUE(std::regex_search(out, second, std::regex("second (\\d+)x(\\d+)"))) << out;
    EXPECT_EQ(first[1].str() + "x" + first[2].str(), "1240x840") << out;
    // Centred on the 1600 × 1000 screen; the window manager's frame moves it a little.
    EXPECT_NEAR(std::stoi(first[3]), (1600 - 1240) / 2, 20) << out;
    EXPECT_NEAR(std::stoi(first[4]), (1000 - 840) / 2, 40) << out;
    EXPECT_EQ(second[1].str() + "x" + second[2].str(), "1000x700") << out;
}

TEST(DesktopWindow, AboutNamesTheVersion) {
    const PrivateDisplay display("1600x1000x24");
    if (!hasTools(display)) GTEST_SKIP() << "needs Xvfb, xdotool, openbox, dbus-run-session, ImageMagick and tesseract (display " << display.name() << ")";
    TempFolder home;
    const std::string picture = (home / "about.png").string();
    // The first menu of the bar, its first item; then the about box is read back from the screen.
    const std::string out = session(
        display, home,
        "start; xdotool mousemove --window $id 28 12 click 1; sleep 1; xdotool key Down Return; about=; "
        "for i in $(seq 100); do about=$(xdotool search --onlyvisible --name '^About Quarrix$' | head -1); "
        "  [ -n \"$about\" ] && break; sleep 0.1; done; [ -n \"$about\" ] || { echo no-about; exit 11; }; sleep 1; "
        "import -window $about " + shellQuoted(picture) + "; convert " + shellQuoted(picture) + " -resize 300% " +
        shellQuoted(picture) + "; tesseract " + shellQuoted(picture) + " - 2>/dev/null; "
        "xdotool key Return; stop");
    EXPECT_NE(out.find("Version " QUARRIX_VERSION), std::string::npos) << out;
}

TEST(DesktopWindow, AFileManagerActionOnNothingSaysSo) {
    const PrivateDisplay display("1600x1000x24");
    if (!hasTools(display)) GTEST_SKIP() << "needs Xvfb, xdotool, openbox, dbus-run-session, ImageMagick and tesseract";
    TempFolder home;
    const std::string picture = (home / "message.png").string();
    // The program runs without a window; the action names a tool and no file.
    const std::string out = session(
        display, home,
        shellQuoted(QUARRIX_BINARY) + " --background >/dev/null 2>&1 & app=$!; "
        "for i in $(seq 600); do dbus-send --session --print-reply --dest=org.freedesktop.DBus / "
        "org.freedesktop.DBus.NameHasOwner string:com.velmora.Quarrix 2>/dev/null | grep -q 'boolean true' && break; "
        "sleep 0.1; done; timeout 60 " + shellQuoted(QUARRIX_BINARY) + " --service rotate:rotateLeft:x -- ; "
        "shown=; for i in $(seq 300); do shown=$(xdotool search --onlyvisible --name '^Quarrix$' | head -1); "
        "  [ -n \"$shown\" ] && break; sleep 0.1; done; [ -n \"$shown\" ] || { echo no-message; exit 12; }; sleep 1; "
        "import -window $shown " + shellQuoted(picture) + "; convert " + shellQuoted(picture) + " -resize 300% " +
        shellQuoted(picture) + "; tesseract " + shellQuoted(picture) + " - 2>/dev/null; kill $app; wait $app");
    EXPECT_NE(out.find("No files or folders were selected."), std::string::npos) << out;
}
