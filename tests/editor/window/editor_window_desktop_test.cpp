// The PDF editor's window in the whole program, under a private X server with a window manager:
// at one and a half and twice the scale it lies wholly on a 1600 × 1000 screen, whether it opens
// fresh, follows an editor the user left off the screen and larger than it, or is brought back
// from there; and from the keyboard alone Tab shows its place on every control in turn, Page Down
// and Up, Home and End and the strip's arrows go through the pages, and Ctrl+Z, Ctrl+Shift+Z,
// Ctrl+S and Ctrl+Shift+S do what the help texts say.
#include "support/desktop_session.h"
#include "support/pdf_fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>

namespace {

using quarrix::testing::PrivateDisplay;
using quarrix::testing::TempFolder;
using quarrix::testing::desktopSession;
using quarrix::testing::hasDesktopTools;
using quarrix::testing::shellQuoted;

// Shell helpers of the editor's sessions: edit (opens a PDF in the running program, or starts it
// with that PDF; the editor window's id in $found), outer (a window's frame on the screen: left
// top right bottom) and settled (waits until the window's picture stops changing, as pages
// render).
const std::string editorHelpers = R"sh(
    edit() { if [ -z "$app" ]; then "$bin" "quarrix://run?action=editPDF&path=$home/$1" >/dev/null 2>&1 & app=$!
             else timeout 60 "$bin" "quarrix://run?action=editPDF&path=$home/$1"; fi
             waitFor "^${1%.pdf}\\.pdf"; }
    outer() { xwininfo -frame -id $1 | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
      /Width:/ { w = $NF } /Height:/ { h = $NF } END { print x, y, x + w, y + h }'; }
    settled() { import -window $1 "$home/settle-a.png"
      for i in $(seq 60); do sleep 0.5; import -window $1 "$home/settle-b.png"
        [ "$(compare -metric AE "$home/settle-a.png" "$home/settle-b.png" null: 2>&1 | cut -d' ' -f1)" = 0 ] && break
        mv "$home/settle-b.png" "$home/settle-a.png"; done; }
)sh";

void keepForPeople(const TempFolder& home, const std::string& picture, const std::string& name) {
    std::error_code missing;  // a session that failed early has none; the checks say why
    std::filesystem::create_directories(QUARRIX_GALLERY_DIR, missing);
    std::filesystem::copy_file(home / picture, std::filesystem::path(QUARRIX_GALLERY_DIR) / name,
                               std::filesystem::copy_options::overwrite_existing, missing);
}

}  // namespace

TEST(EditorWindowOnTheDesktop, LiesWhollyOnTheScreenAtOneAndAHalfAndTwiceTheScale) {
    const PrivateDisplay display("1600x1000x24");
    if (!hasDesktopTools(display)) GTEST_SKIP() << "needs Xvfb, xdotool, openbox, dbus-run-session, ImageMagick and tesseract";
    TempFolder home;
    for (const char* name : {"one.pdf", "two.pdf"}) quarrix::testing::writePdf(home / name, quarrix::testing::letterPages(2));
    const std::string out = desktopSession(
        display, home,
        "bin=" + shellQuoted(QUARRIX_BINARY) + "; home=" + shellQuoted(home.path().string()) + "; " + editorHelpers + R"sh(
        for scale in 1.5 2; do export QT_SCALE_FACTOR=$scale; app=
          edit one.pdf; first=$found; sleep 1; echo "$scale fresh $(outer $first)"
          settled $first; import -window root "$home/editor-$scale.png"
          # Keys reach the window at this scale too: the third Tab stop is the last page button.
          xdotool windowactivate --sync $first; xdotool key Tab Tab Tab; sleep 1; import -window root "$home/ring-$scale.png"
          # The user leaves it larger than the screen, mostly off its bottom right corner.
          xdotool windowsize $first 3000 2000; xdotool windowmove $first 1300 820; sleep 1
          echo "$scale left $(outer $first)"
          edit two.pdf; second=$found; sleep 1; echo "$scale next $(outer $second)"
          edit one.pdf; sleep 1; echo "$scale back $(outer $first)"
          kill $app; wait $app
        done)sh");
    keepForPeople(home, "editor-2.png", "editor-2x-on-1600x1000.png");
    keepForPeople(home, "editor-1.5.png", "editor-1.5x-on-1600x1000.png");
    keepForPeople(home, "ring-2.png", "editor-2x-focus-ring.png");
    for (const char* scale : {"1.5", "2"}) {
        std::smatch left;
        ASSERT_TRUE(std::regex_search(out, left, std::regex(std::string(scale) + " left (-?\\d+) (-?\\d+) (-?\\d+) (-?\\d+)")))
            << out;
        EXPECT_GT(std::stoi(left[3]), 1600) << "the first window was not left off the screen\n" << out;
        for (const char* place : {"fresh", "next", "back"}) {
            SCOPED_TRACE(std::string(scale) + " " + place);
            std::smatch found;
            ASSERT_TRUE(std::regex_search(out, found, std::regex(std::string(scale) + " " + place +
                                                                " (-?\\d+) (-?\\d+) (-?\\d+) (-?\\d+)")))
                << out;
            EXPECT_GE(std::stoi(found[1]), 0) << out;
            EXPECT_GE(std::stoi(found[2]), 0) << out;
            EXPECT_LE(std::stoi(found[3]), 1600) << out;
            EXPECT_LE(std::stoi(found[4]), 1000) << out;
        }
    }
}

// Each press of Tab is told apart by where the window's picture changed from the picture before
// the first press: that is where the ring is.
TEST(EditorWindowOnTheDesktop, WorksFromTheKeyboardAlone) {
    const PrivateDisplay display("1600x1000x24");
    if (!hasDesktopTools(display) || !quarrix::testing::commandOutput("command -v pdfinfo >/dev/null || echo missing").empty())
        GTEST_SKIP() << "needs Xvfb, xdotool, openbox, dbus-run-session, ImageMagick, tesseract and pdfinfo";
    TempFolder home;
    quarrix::testing::writePdf(home / "three.pdf", quarrix::testing::letterPages(3));
    const std::string out = desktopSession(
        display, home,
        "bin=" + shellQuoted(QUARRIX_BINARY) + "; home=" + shellQuoted(home.path().string()) + "; " + editorHelpers + R"sh(
        app=; edit three.pdf; id=$found
        xdotool mousemove 0 0; xdotool windowactivate --sync $id; settled $id
        import -window $id "$home/tab-0.png"
        for i in $(seq 16); do xdotool key Tab; sleep 0.5; import -window $id "$home/tab-$i.png"
          compare -fuzz 2% "$home/tab-0.png" "$home/tab-$i.png" -compose src -highlight-color white -lowlight-color black \
            "$home/changed-$i.png" 2>/dev/null
          echo "stop $i $(convert "$home/changed-$i.png" -format '%@' info:)"; done
        # Sixteen presses went round the twelve stops once and on to Flatten; back to the page.
        xdotool key shift+Tab shift+Tab shift+Tab shift+Tab; sleep 0.3
        # The last page turned right (the second stop after the page).
        xdotool key End Tab Tab space; sleep 0.5; xdotool key shift+Tab shift+Tab
        # The second page turned right three times, two of them undone and one of those redone.
        xdotool key Home Page_Down Page_Down Page_Up Tab Tab space space space; sleep 0.5
        xdotool key ctrl+z ctrl+z ctrl+shift+z; sleep 0.5; xdotool key shift+Tab shift+Tab
        # The first page, chosen in the strip (three stops before the page), turned left.
        xdotool key shift+Tab shift+Tab shift+Tab End Up Up Tab Tab Tab Tab space; sleep 0.5
        xdotool key ctrl+s
        for i in $(seq 300); do [ -s "$home/three-edited.pdf" ] && break; sleep 0.1; done; sleep 1
        echo "saved: $(pdfinfo -f 1 -l 3 "$home/three-edited.pdf" 2>&1 | sed -n 's/^Page *\([0-9]*\) rot: *\([0-9]*\)/\1:\2/p' | tr '\n' ' ')"
        xdotool key ctrl+shift+s; waitFor '^Save As$'; echo "asked: $(xdotool getwindowname $found)"; xdotool key Escape
        kill $app; wait $app)sh");
    keepForPeople(home, "tab-8.png", "editor-focus-ring-modes.png");
    keepForPeople(home, "tab-9.png", "editor-focus-ring-strip.png");
    keepForPeople(home, "tab-12.png", "editor-focus-ring-page.png");
    // Where each press changed the picture: "WxH+X+Y".
    std::set<std::string> places;
    int ringed = 0;
    const std::regex stop("stop \\d+ ((\\d+)x(\\d+)\\+\\d+\\+\\d+)");
    for (std::sregex_iterator at(out.begin(), out.end(), stop), end; at != end; ++at) {
        if (std::stoi((*at)[2]) == 0 || std::stoi((*at)[3]) == 0) continue;
        ++ringed;
        places.insert((*at)[1]);
    }
    EXPECT_EQ(ringed, 16) << "a press of Tab showed nothing\n" << out;
    EXPECT_GE(places.size(), 12u) << out;
    EXPECT_NE(out.find("saved: 1:270 2:180 3:90 "), std::string::npos) << out;
    EXPECT_NE(out.find("asked: Save As"), std::string::npos) << out;
}
