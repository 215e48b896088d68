// The desktop program as a user meets it, under a private X server with a window manager and a
// private session bus: the window opens centred, comes back at the size it was left at, About
// names the version the build was made as, a file-manager action on nothing says so, the tray's
// chooser takes a folder, a click just above the "more tools" pill goes to the row there, with a
// compositor the glass look lets the desktop through, and the activity pill's window is no larger
// than the pill.
#include "catalog/tool.h"
#include "support/desktop_session.h"
#include "support/private_display.h"
#include "support/sanitizers.h"
#include "support/shell.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

namespace {

using quarrix::testing::PrivateDisplay;
using quarrix::testing::TempFolder;
using quarrix::testing::commandOutput;
using quarrix::testing::desktopSession;
using quarrix::testing::hasDesktopTools;
using quarrix::testing::shellQuoted;

}  // namespace

TEST(DesktopWindow, OpensCentredAndComesBackAtTheSizeItWasLeftAt) {
    const PrivateDisplay display("1600x1000x24");
    if (!hasDesktopTools(display)) GTEST_SKIP() << "needs Xvfb, xdotool, openbox, dbus-run-session, ImageMagick and tesseract (display " << display.name() << ")";
    TempFolder home;
    const std::string out = desktopSession(display, home,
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

// A start maps the window before its first frame is drawn, on a busy machine half a second before:
// from the moment it is on screen it shows its theme's backdrop, light or dark, never black. The
// program is frozen the moment its window is seen, so the picture taken then is what the display
// painted on its own (or, on a quick machine, the first frame itself).
TEST(DesktopWindow, TheWindowIsNeverBlackBeforeItsFirstFrame) {
    const PrivateDisplay display("1600x1000x24");
    if (!hasDesktopTools(display)) GTEST_SKIP() << "needs Xvfb, xdotool, openbox, dbus-run-session, ImageMagick and tesseract";
    TempFolder home;
    const std::string out = desktopSession(display, home,
                                           "bin=" + shellQuoted(QUARRIX_BINARY) + "; home=" + shellQuoted(home.path().string()) +
                                               "; " + R"sh(
        for scheme in light dark; do
          QUARRIX_COLOR_SCHEME=$scheme "$bin" >/dev/null 2>&1 & app=$!
          id=; for i in $(seq 6000); do id=$(xdotool search --onlyvisible --name '^Quarrix$' 2>/dev/null | head -1); [ -n "$id" ] && break; done
          kill -STOP $app
          import -window $id "$home/first-$scheme.png"
          echo "$scheme: brightest $(convert "$home/first-$scheme.png" -format '%[fx:int(255 * maxima)]' info:)"
          kill -CONT $app; kill $app; wait $app
        done)sh");
    for (const char* scheme : {"light", "dark"}) {
        std::smatch found;
        ASSERT_TRUE(std::regex_search(out, found, std::regex(std::string(scheme) + ": brightest (\\d+)"))) << out;
        EXPECT_GT(std::stoi(found[1]), 20) << scheme << ": black before the first frame\n" << out;
    }
}

// At twice the scale a 1600 × 1000 screen is 800 × 500 to the program, less than the window's
// designed minimum: the window, frame and title bar included, still lies wholly on the screen,
// on a fresh start, when it comes back from a frame saved at the normal scale, and when the
// window manager frames it late (as on a busy machine; here it is held still for a moment). A
// window whose minimum leaves no room for the title bar spills out of the frame the window
// manager gave it, so the frame and the window are both checked.
TEST(DesktopWindow, AtTwiceTheScaleTheWindowFitsTheScreen) {
    const PrivateDisplay display("1600x1000x24");
    if (!hasDesktopTools(display)) GTEST_SKIP() << "needs Xvfb, xdotool, openbox, dbus-run-session, ImageMagick and tesseract";
    TempFolder home;
    const std::string out = desktopSession(display, home, "bin=" + shellQuoted(QUARRIX_BINARY) + "; " + R"sh(
        # What the frame and the window inside it cover on the screen: left top right bottom. The
        # frame is the window's ancestor just below the root (xdotool's geometry of a framed
        # window counts the title bar twice).
        rectangle() { awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
          /Width:/ { w = $NF } /Height:/ { h = $NF } END { print x, y, x + w, y + h }'; }
        frameOf() { w=$1; while :; do up=$(xwininfo -children -id $w | awk '/Parent window id/ { print $4 }')
          [ "$up" = "$(xwininfo -children -id $w | awk '/Root window id/ { print $4 }')" ] && break; w=$up; done; echo $w; }
        outer() { { xwininfo -id $(frameOf $id) | rectangle; xwininfo -id $id | rectangle; } | awk '
          NR == 1 { l = $1; t = $2; r = $3; b = $4 }
          { if ($1 < l) l = $1; if ($2 < t) t = $2; if ($3 > r) r = $3; if ($4 > b) b = $4 } END { print l, t, r, b }'; }
        start; xdotool windowsize $id 1500 950; xdotool windowmove $id 50 30; sleep 2; echo "normal $(outer)"; stop
        export QT_SCALE_FACTOR=2
        start; sleep 1; echo "restored $(outer)"; stop
        rm -f "$XDG_CONFIG_HOME"/quarrix/*.json
        start; sleep 1; echo "fresh $(outer)"; import -window root "$XDG_RUNTIME_DIR/scaled.png"; stop
        rm -f "$XDG_CONFIG_HOME"/quarrix/*.json
        kill -STOP $wm; "$bin" >/dev/null 2>&1 & app=$!; sleep 3; kill -CONT $wm
        waitFor '^Quarrix$'; id=$found; sleep 1; echo "framed late $(outer)"; stop)sh");
    std::error_code missing;
    std::filesystem::create_directories(QUARRIX_GALLERY_DIR, missing);
    std::filesystem::copy_file(home / "scaled.png", std::filesystem::path(QUARRIX_GALLERY_DIR) / "scale-2x-on-1600x1000.png",
                               std::filesystem::copy_options::overwrite_existing, missing);
    for (const char* run : {"restored", "fresh", "framed late"}) {
        std::smatch found;
        ASSERT_TRUE(std::regex_search(out, found, std::regex(std::string(run) + " (-?\\d+) (-?\\d+) (-?\\d+) (-?\\d+)"))) << out;
        EXPECT_GE(std::stoi(found[1]), 0) << run << "\n" << out;
        EXPECT_GE(std::stoi(found[2]), 0) << run << "\n" << out;
        EXPECT_LE(std::stoi(found[3]), 1600) << run << "\n" << out;
        EXPECT_LE(std::stoi(found[4]), 1000) << run << "\n" << out;
    }
}

// How many presses of Down take the sidebar from a category's header to the tool: the first Tab
// reaches the first category's header, and Down walks its tools in catalog order.
namespace {
int sidebarDownsTo(quarrix::Tool target) {
    int downs = 0;
    for (quarrix::Tool tool : quarrix::allTools()) {
        if (quarrix::category(tool) != quarrix::category(target)) continue;
        ++downs;
        if (tool == target) break;
    }
    return downs;
}
}  // namespace

// From the keyboard alone: every Tab stop shows where it is (the window's picture changes with
// each press), and a whole job runs without the mouse: the sidebar's arrow keys pick Rotate &
// Flip (its output's name says so), Ctrl+O's chooser takes a file by its typed path, and
// Ctrl+Return runs the tool.
TEST(DesktopWindow, TheKeyboardAloneShowsItsPlaceAndRunsAJob) {
    const PrivateDisplay display("1600x1000x24");
    if (!hasDesktopTools(display)) GTEST_SKIP() << "needs Xvfb, xdotool, openbox, dbus-run-session, ImageMagick and tesseract";
    TempFolder home;
    std::filesystem::create_directories(home / "pictures");
    const int downs = sidebarDownsTo(quarrix::Tool::Rotate);
    const std::string out = desktopSession(
        display, home,
        "home=" + shellQuoted(home.path().string()) + "; downs=" + std::to_string(downs) + "; " + R"sh(
        convert -size 40x30 gradient:red-blue "$home/pictures/one.png"
        start; xdotool windowactivate --sync $id; sleep 1
        import -window $id "$home/tab-0.png"; changed=0
        for i in $(seq 12); do xdotool key Tab; sleep 0.4; import -window $id "$home/tab-$i.png"
          diff=$(compare -metric AE "$home/tab-$((i - 1)).png" "$home/tab-$i.png" null: 2>&1 | cut -d' ' -f1)
          [ "${diff%%.*}" -gt 0 ] && changed=$((changed + 1)); done
        echo "tabs changed the picture $changed of 12"
        # Back to the first stop: Shift+Tab until the first header, which has none before it.
        xdotool key shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab
        sleep 0.5; xdotool key Home; for i in $(seq $downs); do xdotool key Down; sleep 0.1; done; xdotool key Return; sleep 1
        xdotool key ctrl+o; waitFor '^Choose '
        echo "chooser: $(xdotool getwindowname $found)"
        xdotool type --delay 30 "$home/pictures/one.png"; sleep 0.5; xdotool key Return; sleep 2
        xdotool windowactivate --sync $id; sleep 0.5; xdotool key ctrl+Return
        for i in $(seq 600); do [ -e "$home/pictures/one-rotated.png" ] && break; sleep 0.1; done
        echo "done: $(LC_ALL=C ls "$home/pictures" | tr '\n' ' ')"
        stop)sh");
    std::error_code missing;
    std::filesystem::create_directories(QUARRIX_GALLERY_DIR, missing);
    std::filesystem::copy_file(home / "tab-3.png", std::filesystem::path(QUARRIX_GALLERY_DIR) / "keyboard-focus-ring.png",
                               std::filesystem::copy_options::overwrite_existing, missing);
    EXPECT_NE(out.find("tabs changed the picture 12 of 12"), std::string::npos) << out;
    EXPECT_NE(out.find("chooser: Choose files or folders"), std::string::npos) << out;
    EXPECT_NE(out.find("done: one-rotated.png one.png"), std::string::npos) << out;
}

// Memory comes back after window jobs: twenty jobs over a 12-megapixel picture leave the program
// within 100 MB of what it used idle before the first.
TEST(DesktopWindow, TwentyJobsThroughTheWindowGiveTheirMemoryBack) {
    if (quarrix::testing::isUnderAddressSanitizer) GTEST_SKIP() << "a sanitizer build's memory is not the program's";
    const PrivateDisplay display("1600x1000x24");
    if (!hasDesktopTools(display)) GTEST_SKIP() << "needs Xvfb, xdotool, openbox, dbus-run-session, ImageMagick and tesseract";
    TempFolder home;
    std::filesystem::create_directories(home / "pictures");
    const int downs = sidebarDownsTo(quarrix::Tool::Rotate);
    const std::string out = desktopSession(
        display, home,
        "home=" + shellQuoted(home.path().string()) + "; downs=" + std::to_string(downs) + "; " + R"sh(
        convert -size 4000x3000 plasma:fractal -quality 90 "$home/pictures/big.jpg"
        # Options: nothing revealed after each job.
        mkdir -p "$XDG_CONFIG_HOME/quarrix"; echo '{"ToolOptions.v1": {"revealWhenDone": false}}' > "$XDG_CONFIG_HOME/quarrix/quarrix.json"
        # The window's own process (a start may hand over to a process of its own).
        rss() { awk '/^VmRSS:/ { print $2 }' /proc/$(xdotool getwindowpid $id)/status; }
        start; xdotool windowactivate --sync $id; sleep 3; echo "idle $(rss)"
        xdotool key Tab; sleep 0.3; xdotool key Home; for i in $(seq $downs); do xdotool key Down; sleep 0.1; done; xdotool key Return; sleep 1
        xdotool key ctrl+o; waitFor '^Choose '
        xdotool type --delay 20 "$home/pictures/big.jpg"; xdotool key Return; sleep 2; xdotool windowactivate --sync $id
        for job in $(seq 20); do xdotool key ctrl+Return
          for i in $(seq 600); do [ $(ls "$home/pictures" | wc -l) -gt $job ] && break; sleep 0.1; done; sleep 0.5; done
        sleep 3; echo "after $(ls "$home/pictures" | wc -l) files $(rss)"
        stop)sh");
    std::smatch idle, after;
    ASSERT_TRUE(std::regex_search(out, idle, std::regex("idle (\\d+)"))) << out;
    ASSERT_TRUE(std::regex_search(out, after, std::regex("after 21 files (\\d+)"))) << out;
    EXPECT_LT(std::stol(after[1]) - std::stol(idle[1]), 100 * 1024) << out;
}

// A change of tool moves the cards of the main column: what the screen shows afterwards is what a
// fresh paint of the window shows, with no outline of a card left where it was (the picture of
// the screen is compared with one taken after a resize has repainted everything; the background's
// fine grain, laid out anew by the resize, is below the 1 % fuzz).
TEST(DesktopWindow, SwitchingToolsLeavesNoGhostOfACard) {
    const PrivateDisplay display("1600x1000x24");
    if (!hasDesktopTools(display)) GTEST_SKIP() << "needs Xvfb, xdotool, openbox, dbus-run-session, ImageMagick and tesseract";
    TempFolder home;
    // Down from the first header: the first tool, then Remove Metadata in the same category.
    int downs = 0;
    for (quarrix::Tool tool : quarrix::allTools()) {
        if (quarrix::category(tool) != quarrix::category(quarrix::Tool::StripMetadata)) continue;
        if (tool == quarrix::Tool::StripMetadata) break;
        ++downs;
    }
    const std::string out = desktopSession(
        display, home,
        "home=" + shellQuoted(home.path().string()) + "; downs=" + std::to_string(downs) + "; " + R"sh(
        start; xdotool windowactivate --sync $id; sleep 1
        xdotool key Tab; sleep 0.3; xdotool key Home Down Return; sleep 1
        for i in $(seq $downs); do xdotool key Down; sleep 0.1; done; xdotool key Return; sleep 2
        # Off the row, so its ring is no difference between the two pictures.
        xdotool key Escape; import -window $id "$home/switched.png"
        eval $(xdotool getwindowgeometry --shell $id)
        xdotool windowsize $id $((WIDTH + 40)) $HEIGHT; sleep 1; xdotool windowsize $id $WIDTH $HEIGHT; sleep 2
        import -window $id "$home/repainted.png"
        echo "difference $(compare -metric AE -fuzz 1% -crop 1000x780+300+60 "$home/switched.png" "$home/repainted.png" null: 2>&1 | cut -d' ' -f1)"
        stop)sh");
    std::error_code missing;
    std::filesystem::create_directories(QUARRIX_GALLERY_DIR, missing);
    std::filesystem::copy_file(home / "switched.png", std::filesystem::path(QUARRIX_GALLERY_DIR) / "after-tool-switch.png",
                               std::filesystem::copy_options::overwrite_existing, missing);
    std::smatch found;
    ASSERT_TRUE(std::regex_search(out, found, std::regex("difference (\\d+)"))) << out;
    EXPECT_LT(std::stoi(found[1]), 50) << out;
}

TEST(DesktopWindow, AboutNamesTheVersion) {
    const PrivateDisplay display("1600x1000x24");
    if (!hasDesktopTools(display)) GTEST_SKIP() << "needs Xvfb, xdotool, openbox, dbus-run-session, ImageMagick and tesseract (display " << display.name() << ")";
    TempFolder home;
    const std::string picture = (home / "about.png").string();
    // The first menu of the bar, its first item; then the about box is read back from the screen.
    const std::string out = desktopSession(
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
    if (!hasDesktopTools(display)) GTEST_SKIP() << "needs Xvfb, xdotool, openbox, dbus-run-session, ImageMagick and tesseract";
    TempFolder home;
    const std::string picture = (home / "message.png").string();
    // The program runs without a window; the action names a tool and no file.
    const std::string out = desktopSession(
        display, home,
        "startHidden; timeout 60 " + shellQuoted(QUARRIX_BINARY) + " --service rotate:rotateLeft:x -- ; "
        "shown=; for i in $(seq 300); do shown=$(xdotool search --onlyvisible --name '^Quarrix$' | head -1); "
        "  [ -n \"$shown\" ] && break; sleep 0.1; done; [ -n \"$shown\" ] || { echo no-message; exit 12; }; sleep 1; "
        "import -window $shown " + shellQuoted(picture) + "; convert " + shellQuoted(picture) + " -resize 300% " +
        shellQuoted(picture) + "; tesseract " + shellQuoted(picture) + " - 2>/dev/null; kill $app; wait $app");
    EXPECT_NE(out.find("No files or folders were selected."), std::string::npos) << out;
}

#ifdef QUARRIX_TRAY_HOST
// The tray item is activated as a panel would (on a stand-in tray host), a tool is picked by
// typing in the panel's search, and the chooser that opens takes a folder: its pictures are done.
TEST(DesktopWindow, TheTraysChooserTakesAFolder) {
    const PrivateDisplay display("1600x1000x24");
    if (!hasDesktopTools(display)) GTEST_SKIP() << "needs Xvfb, xdotool, openbox, dbus-run-session, ImageMagick and tesseract";
    TempFolder home;
    const auto shots = home / "pictures" / "shots";
    std::filesystem::create_directories(shots);
    const std::string out = desktopSession(
        display, home,
        "bin=" + shellQuoted(QUARRIX_BINARY) + "; host=" + shellQuoted(QUARRIX_TRAY_HOST) +
            "; home=" + shellQuoted(home.path().string()) + "; " + R"sh(
        convert -size 40x30 gradient:red-blue "$home/pictures/shots/one.png"
        convert -size 30x40 xc:green "$home/pictures/shots/two.png"
        "$host" > "$home/tray.log" 2>&1 & extra="$extra $!"
        for i in $(seq 300); do grep -q ready "$home/tray.log" && break; sleep 0.1; done
        cd "$home/pictures"; "$bin" --background >/dev/null 2>&1 & app=$!
        item=; for i in $(seq 900); do item=$(sed -n 's/^item //p' "$home/tray.log" | head -1); [ -n "$item" ] && break; sleep 0.1; done
        [ -n "$item" ] || { echo no-tray-item; exit 14; }
        sleep 1; xdotool mousemove 800 20
        # A call that expects no answer is not acted on: ask for the answer.
        dbus-send --session --print-reply --dest="$item" /StatusNotifierItem org.kde.StatusNotifierItem.Activate \
          int32:800 int32:20 >/dev/null
        waitFor '^Quarrix$'
        xdotool type --delay 60 rotate; sleep 1; xdotool key Return
        waitFor '^Choose images or folders for '
        echo "chooser: $(xdotool getwindowname $found)"
        xdotool type --delay 40 "$home/pictures/shots"; sleep 1; xdotool key Return
        for i in $(seq 1200); do [ $(LC_ALL=C ls shots | wc -l) -ge 4 ] && break; sleep 0.1; done; sleep 1
        echo "done: $(LC_ALL=C ls shots | tr '\n' ' ')"
        kill $app; wait $app)sh");
    EXPECT_NE(out.find("chooser: Choose images or folders for Rotate & Flip"), std::string::npos) << out;
    EXPECT_NE(out.find("done: one-rotated.png one.png two-rotated.png two.png"), std::string::npos) << out;
}
#endif

#ifdef QUARRIX_NOTIFICATION_SERVER
// A job from outside, stopped from its notification: the outcome is the last word (no progress
// follows or races it), says "Stopped", offers nothing to show since nothing was written, and
// plays no chime.
TEST(DesktopWindow, AStoppedJobsLastNotificationSaysStoppedAndOffersNothingToShow) {
    const PrivateDisplay display("1600x1000x24");
    if (!hasDesktopTools(display) || !commandOutput("command -v ffmpeg >/dev/null || echo missing").empty())
        GTEST_SKIP() << "needs Xvfb, xdotool, openbox, dbus-run-session, ImageMagick, tesseract and ffmpeg";
    TempFolder home;
    const std::string out = desktopSession(
        display, home,
        "bin=" + shellQuoted(QUARRIX_BINARY) + "; server=" + shellQuoted(QUARRIX_NOTIFICATION_SERVER) +
            "; home=" + shellQuoted(home.path().string()) + "; " + R"sh(
        for name in one two; do ffmpeg -v error -f lavfi -i testsrc2=size=1280x720:rate=30 -t 12 \
          -c:v libx264 -preset ultrafast -pix_fmt yuv420p "$home/$name.mp4"; done
        "$server" stop Started > "$home/notes.log" 2>&1 & extra="$extra $!"
        for i in $(seq 300); do grep -q ready "$home/notes.log" && break; sleep 0.1; done
        startHidden
        timeout 60 "$bin" "quarrix://run?action=compressVideo&path=$home/one.mp4&path=$home/two.mp4"
        for i in $(seq 900); do grep -q 'Stopped' "$home/notes.log" && break; sleep 0.1; done
        # Anything still on its way would arrive by now.
        sleep 3; cat "$home/notes.log"; echo "outputs: $(ls "$home" | grep -c -- '-compressed')"
        kill $app; wait $app)sh");
    ASSERT_NE(out.find("pressed stop"), std::string::npos) << out;
    std::string lastNotify;
    const std::regex notify("notify [^\n]*");
    for (std::sregex_iterator at(out.begin(), out.end(), notify), end; at != end; ++at)
        lastNotify = at->str();
    EXPECT_NE(lastNotify.find("Compress Video · Stopped"), std::string::npos) << "the outcome is the last word\n" << out;
    EXPECT_TRUE(lastNotify.ends_with("| actions:  | sound: ")) << "nothing to show, no chime\n" << out;
    EXPECT_NE(out.find("outputs: 0"), std::string::npos) << out;
}
#endif

// The floating "N more tools" pill has a transparent margin around its capsule (room for its
// shadow) lying over the row above it: a click there belongs to that row. Rows and the pill are
// found by reading the window (tesseract's word boxes, at twice the size), as a user finds them.
TEST(DesktopWindow, AClickJustAboveTheMoreToolsPillSelectsThatRow) {
    const PrivateDisplay display("1600x1000x24");
    if (!hasDesktopTools(display)) GTEST_SKIP() << "needs Xvfb, xdotool, openbox, dbus-run-session, ImageMagick and tesseract";
    TempFolder home;
    const std::string out = desktopSession(display, home, "shot=" + shellQuoted((home / "window.png").string()) + "; " + R"sh(
        # The words of a part of the window (WxH+X+Y), as tesseract reads them at twice the size,
        # their boxes in the part's own pixels. Only the parts asked about are read: tesseract's
        # time grows with the pixels it is given.
        words() { import -window $id "$shot"; convert "$shot" -crop "$1" +repage -resize 200% "$shot"; tesseract "$shot" - tsv 2>/dev/null; }
        # The main column's title: the large words across its top, left of the "Works on" badge.
        title() { words 610x120+290+0 | awk -F'\t' 'NR > 1 && $12 ~ /^[A-Za-z&]+$/ && $10 / 2 > 15 { t = t (t ? "_" : "") $12 } END { print t }'; }
        start
        before=$(title)
        # The sidebar's column.
        words 270x840+0+0 > "$shot.tsv"
        # The pill's words, and the row's name just above them (icons read as odd marks are left out).
        read x y count row <<< "$(awk -F'\t' '
          NR > 1 && $12 != "" { n++; L[n] = $7 / 2; T[n] = $8 / 2; W[n] = $9 / 2; X[n] = $12 }
          END {
            for (i = 2; i < n; i++) if (X[i] == "more" && X[i + 1] == "tools") {
              top = T[i] < T[i + 1] ? T[i] : T[i + 1]; centre = (L[i] + L[i + 1] + W[i + 1]) / 2; count = X[i - 1]; break }
            if (!top) exit
            for (i = 1; i <= n; i++)
              if (T[i] > top - 50 && T[i] < top - 14 && L[i] < centre + 100 && X[i] ~ /^([A-Za-z][A-Za-z]+|&)$/) row = row (row ? "_" : "") X[i]
            # The capsule starts 5 px above the text line; its margin is the 10 px above that.
            printf "%d %d %s %s\n", centre, top - 13, count, row }' "$shot.tsv")"
        echo "pill $count at $x,$y; row $row; title before $before"
        xdotool mousemove --window $id $x $y click 1
        for i in $(seq 20); do sleep 1; after=$(title); [ "$after" = "$row" ] && break; done
        # The pill's count: the sidebar's rows down from a little above it (a band of the pill's
        # height alone has the faded row behind it and no room for tesseract to find the line).
        pill=$(words "270x260+0+$((y > 200 ? y - 200 : 0))" | awk -F'\t' '$12 == "more" { print prev } { prev = $12 }' | head -1)
        echo "title after $after; pill after $pill"
        stop)sh");
    std::smatch found;
    ASSERT_TRUE(std::regex_search(out, found, std::regex("pill (\\d+) at \\d+,\\d+; row (\\S+); title before (\\S+)"))) << out;
    const std::string count = found[1], row = found[2], before = found[3];
    EXPECT_NE(before, row) << "the row above the pill was selected already\n" << out;
    EXPECT_NE(out.find("title after " + row + ";"), std::string::npos) << out;
    EXPECT_NE(out.find("pill after " + count + "\n"), std::string::npos) << "the pill scrolled the list\n" << out;
}

// With the glass look and a compositor, the window lets what lies behind it show through: the
// same window over a red and then a blue backdrop looks redder, then bluer. With glass switched
// off it is opaque, so the check is not met by any window whatever.
TEST(DesktopWindow, GlassLetsTheDesktopThroughWhereACompositorRuns) {
    const PrivateDisplay display("1600x1000x24");
    if (!hasDesktopTools(display) || !commandOutput("command -v xcompmgr display xwininfo >/dev/null || echo missing").empty())
        GTEST_SKIP() << "needs Xvfb, xdotool, openbox, dbus-run-session, ImageMagick, tesseract and xcompmgr";
    TempFolder home;
    const std::string out = desktopSession(display, home, "home=" + shellQuoted(home.path().string()) + "; " + R"sh(
        xcompmgr >/dev/null 2>&1 & extra="$extra $!"
        for colour in red blue; do convert -size 1600x1000 "xc:$colour" "$home/$colour.png"; done
        backdrop() { display -immutable -geometry +0+0 -title backdrop "$home/$1.png" & back=$!; extra="$extra $back"; waitFor '^backdrop$'; }
        # The window's average colour, without its frame and menu bar, as the screen shows it.
        average() { import -window root "$home/screen-$1.png"
          x=$(xwininfo -id $id | sed -n 's/.*Absolute upper-left X: *//p'); y=$(xwininfo -id $id | sed -n 's/.*Absolute upper-left Y: *//p')
          convert "$home/screen-$1.png" -crop "1240x800+$x+$((y + 40))" -resize 1x1\! -format '%[fx:int(255*r)] %[fx:int(255*b)]' info:; }
        mkdir -p "$home/config/quarrix"
        for glass in true false; do
          echo "{\"ToolOptions.v1\": {\"theme\": \"pearl\", \"glassUI\": $glass}}" > "$home/config/quarrix/quarrix.json"
          backdrop red; start; echo "glass $glass red $(average $glass-red)"
          kill $back; backdrop blue; xdotool windowactivate --sync $id; sleep 2; echo "glass $glass blue $(average $glass-blue)"
          kill $back; stop
        done)sh");
    // The screen as the compositor shows it, for people to look at.
    std::error_code missing;  // a session that failed early has none; the checks below say why
    std::filesystem::create_directories(QUARRIX_GALLERY_DIR, missing);
    for (const char* backdrop : {"red", "blue"})
        std::filesystem::copy_file(home / ("screen-true-" + std::string(backdrop) + ".png"),
                                   std::filesystem::path(QUARRIX_GALLERY_DIR) / ("glass-over-" + std::string(backdrop) + ".png"),
                                   std::filesystem::copy_options::overwrite_existing, missing);
    // Red minus blue of the window over each backdrop.
    const auto lean = [&out](const std::string& glass, const std::string& backdrop) {
        std::smatch found;
        if (!std::regex_search(out, found, std::regex("glass " + glass + " " + backdrop + " (\\d+) (\\d+)"))) return 999;
        return std::stoi(found[1]) - std::stoi(found[2]);
    };
    ASSERT_NE(lean("true", "red"), 999) << out;
    ASSERT_NE(lean("false", "blue"), 999) << out;
    EXPECT_GT(lean("true", "red") - lean("true", "blue"), 10) << "glass shows nothing of the desktop\n" << out;
    EXPECT_LT(std::abs(lean("false", "red") - lean("false", "blue")), 4) << "without glass the window is see-through\n" << out;
}

#ifdef QUARRIX_NOTIFICATION_SERVER
// The pill's Stop, clicked with the pointer as a user clicks it, stops a background job, at the
// normal scale and at one and a half and twice it: the pointer on the pill opens its card, the X
// server then has the pill under the pointer (not the desktop behind), and the job ends stopped
// with nothing written. The clip is long but tiny, so the job runs well past the click and costs
// little while it does.
TEST(DesktopWindow, APointerClickOnThePillsStopStopsTheJob) {
    const PrivateDisplay display("1600x1000x24");
    if (!hasDesktopTools(display) || !commandOutput("command -v ffmpeg >/dev/null || echo missing").empty())
        GTEST_SKIP() << "needs Xvfb, xdotool, openbox, dbus-run-session, ImageMagick, tesseract and ffmpeg";
    TempFolder home;
    const std::string out = desktopSession(
        display, home,
        "bin=" + shellQuoted(QUARRIX_BINARY) + "; server=" + shellQuoted(QUARRIX_NOTIFICATION_SERVER) +
            "; home=" + shellQuoted(home.path().string()) + "; " + R"sh(
        ffmpeg -v error -f lavfi -i testsrc2=size=128x72:rate=25 -t 1200 -c:v libx264 -preset ultrafast \
          -pix_fmt yuv420p "$home/long.mp4"
        for scale in 1 1.5 2; do
          log="$home/notes-$scale.log"
          "$server" > "$log" 2>&1 & notes=$!; extra="$extra $notes"
          for i in $(seq 300); do grep -q ready "$log" && break; sleep 0.1; done
          export QT_SCALE_FACTOR=$scale; startHidden; unset QT_SCALE_FACTOR
          timeout 60 "$bin" "quarrix://run?action=compressVideo&path=$home/long.mp4"
          waitFor '^Quarrix activity$'; pill=$found
          # Onto the compact pill, then wait for its card to grow (80 more points high).
          eval $(xdotool getwindowgeometry --shell $pill); xdotool mousemove $((X + WIDTH / 2)) $((Y + 8))
          grown=$(awk -v s=$scale 'BEGIN { printf "%d", 100 * s }')
          for i in $(seq 300); do eval $(xdotool getwindowgeometry --shell $pill); [ $HEIGHT -ge $grown ] && break; sleep 0.1; done
          sleep 0.5; eval $(xdotool getwindowgeometry --shell $pill)
          # The card's round buttons sit at its right, 52 points from the top: pause, stop, open.
          # Stop's middle is 136 points right of the window's middle.
          read sx sy <<< "$(awk -v x=$X -v y=$Y -v w=$WIDTH -v s=$scale 'BEGIN { printf "%d %d", x + w / 2 + 136 * s, y + 52 * s }')"
          xdotool mousemove $sx $sy; sleep 0.5
          eval $(xdotool getmouselocation --shell)
          echo "scale $scale: under the pointer $([ "$WINDOW" = "$pill" ] && echo pill || echo "window $WINDOW, not the pill $pill")"
          xdotool click 1
          for i in $(seq 600); do grep -q 'Compress Video · Stopped' "$log" && break; sleep 0.1; done
          echo "scale $scale: $(grep -q 'Compress Video · Stopped' "$log" && echo 'Compress Video · Stopped' || echo 'not stopped'), outputs $(ls "$home" | grep -c -- '-compressed')"
          kill $app; wait $app; kill $notes
        done)sh");
    for (const char* scale : {"1", "1.5", "2"}) {
        SCOPED_TRACE(std::string("scale ") + scale);
        EXPECT_NE(out.find("scale " + std::string(scale) + ": under the pointer pill"), std::string::npos) << out;
        EXPECT_NE(out.find("scale " + std::string(scale) + ": Compress Video · Stopped, outputs 0"), std::string::npos)
            << out;
    }
}
#endif

// Compositors that shadow a whole window (xcompmgr's client-side shadows) lay the shadow of the
// activity pill's window behind its transparent part: so the window is no larger than the pill,
// and the desktop around the pill shows as it is.
TEST(DesktopWindow, TheActivityPillsWindowIsOnlyThePill) {
    const PrivateDisplay display("1600x1000x24");
    if (!hasDesktopTools(display) || !commandOutput("command -v xcompmgr xwininfo >/dev/null || echo missing").empty())
        GTEST_SKIP() << "needs Xvfb, xdotool, openbox, dbus-run-session, ImageMagick, tesseract and xcompmgr";
    TempFolder home;
    const std::string out = desktopSession(display, home,
                                           "bin=" + shellQuoted(QUARRIX_BINARY) + "; home=" + shellQuoted(home.path().string()) +
                                               "; " + R"sh(
        xcompmgr -c >/dev/null 2>&1 & extra="$extra $!"
        mkdir -p "$home/photos"
        for i in 1 2 3 4 5 6; do convert -size 1800x1800 plasma:fractal "$home/photos/p$i.jpg"; done
        start
        # A job from outside shows the pill until a moment after it ends.
        "$bin" "quarrix://run?action=rotate&path=$home/photos"
        pill=; for i in $(seq 300); do pill=$(xdotool search --onlyvisible --name '^Quarrix activity$' | head -1); [ -n "$pill" ] && break; sleep 0.05; done
        [ -n "$pill" ] || { echo no-pill; exit 15; }
        sleep 1
        import -window root "$home/pill.png"
        echo "pill $(xwininfo -id $pill | sed -n 's/.*-geometry \([0-9]*x[0-9]*\).*/\1/p')"
        stop)sh");
    std::error_code missing;
    std::filesystem::create_directories(QUARRIX_GALLERY_DIR, missing);
    std::filesystem::copy_file(home / "pill.png", std::filesystem::path(QUARRIX_GALLERY_DIR) / "pill-over-xcompmgr.png",
                               std::filesystem::copy_options::overwrite_existing, missing);
    std::smatch found;
    ASSERT_TRUE(std::regex_search(out, found, std::regex("pill (\\d+)x(\\d+)"))) << out;
    // The compact pill: its two 70-wide wings and top corners, as high as the top bar.
    EXPECT_LE(std::stoi(found[1]), 160) << out;
    EXPECT_LE(std::stoi(found[2]), 40) << out;
}

// A drawing that crashes the SVG renderer (librsvg panics on a font size in the millions), opened
// with a good one: the window shows, draws the good drawing's thumbnail, and stays up.
TEST(DesktopWindow, ADrawingThatCrashesTheSvgRendererLeavesTheWindowUp) {
    const PrivateDisplay display("1600x1000x24");
    if (!hasDesktopTools(display)) GTEST_SKIP() << "needs Xvfb, xdotool, openbox, dbus-run-session, ImageMagick and tesseract";
    TempFolder home;
    home.file("drawings/huge-font.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="150">)"
                                        R"(<text x="20" y="40" font-size="4194303.998">Hi</text></svg>)");
    home.file("drawings/green.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="40">)"
                                    R"(<rect width="40" height="40" fill="#12c345"/></svg>)");
    const std::string out = desktopSession(
        display, home,
        "home=" + shellQuoted(home.path().string()) + "; " + R"sh(
        start "$home/drawings/huge-font.svg" "$home/drawings/green.svg"; pid=$(xdotool getwindowpid $id)
        # The thumbnails are made together: once the good one shows, the other has been tried.
        green=0
        for i in $(seq 300); do import -window $id "$home/window.png"
          green=$(convert "$home/window.png" -fuzz 3% -fill black +opaque '#12c345' -fill white -opaque '#12c345' \
            -format '%[fx:int(mean*w*h+0.5)]' info:)
          [ "${green:-0}" -gt 100 ] && break; sleep 0.2; done
        echo "green pixels $green"; sleep 3
        kill -0 $pid 2>/dev/null && xdotool search --onlyvisible --name '^Quarrix$' >/dev/null && echo "still up"
        import -window $id "$home/window.png"
        stop)sh");
    std::error_code missing;
    std::filesystem::create_directories(QUARRIX_GALLERY_DIR, missing);
    std::filesystem::copy_file(home / "window.png", std::filesystem::path(QUARRIX_GALLERY_DIR) / "svg-thumbnails.png",
                               std::filesystem::copy_options::overwrite_existing, missing);
    std::smatch green;
    ASSERT_TRUE(std::regex_search(out, green, std::regex("green pixels (\\d+)"))) << out;
    EXPECT_GT(std::stoi(green[1]), 100) << out;
    EXPECT_NE(out.find("still up"), std::string::npos) << out;
}
