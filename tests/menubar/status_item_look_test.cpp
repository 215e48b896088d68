/*
 * Checks how a snapshot of the app's state becomes the look of the tray item: title, symbol,
 * label, tooltip and colours. statusItemLook() is called with hand-built states, so no tray, job
 * or clock is involved. A running job decides the look first, then the finished mark, then the
 * idle option. panelIsDark() is tested beside it because its answer is the kind of value that
 * darkPanel carries into the choice of ink.
 */
#include "menubar/status_item_look.h"

#include <gtest/gtest.h>

namespace quarrix {
namespace {

TEST(StatusItemLook, PercentagesRoundHalvesAwayFromZero) {
    // 0.125 is exact in binary and gives a true tie at 12.5, which must become 13; rounding halves
    // to even would give 12. Likewise 0.005 gives 0.5 and shows 1, while 0.004 gives 0.4 and shows
    // 0.
    const std::pair<double, QString> cases[] = {
        {0.125, " 13%"}, {0.0, " 0%"}, {1.0, " 100%"}, {0.42, " 42%"}, {0.005, " 1%"}, {0.004, " 0%"},
    };
    for (const auto& [progress, title] : cases) {
        StatusItemState state;
        state.isRunning = true;
        state.progress = progress;
        EXPECT_EQ(statusItemLook(state).title, title) << progress;
    }
}

TEST(StatusItemLook, SymbolsLabelsAndColourFollowTheState) {
    struct Case {
        const char* name;
        StatusItemState state;
        bool visible;
        std::string symbol;
        QString label;
        bool green;
    };
    auto running = [](bool paused) {
        StatusItemState state;
        state.isRunning = true;
        state.isPaused = paused;
        state.progress = 0.42;
        state.status = "Compressing photo.png";
        return state;
    };
    // A waiting queue alone turns the symbol green but leaves the label at the plain name, since
    // nothing is being worked on yet.
    StatusItemState waiting;
    waiting.queueEmpty = false;
    StatusItemState finished;
    finished.justFinished = true;
    // The idle option is off here to show that the finished mark keeps the item visible by itself.
    finished.showWhenIdle = false;
    StatusItemState idleHidden;
    idleHidden.showWhenIdle = false;
    // Differs from the working case in one flag, so the lost green can only come from the contrast
    // setting.
    StatusItemState contrast = running(false);
    contrast.increasedContrast = true;
    const Case cases[] = {
        {"working", running(false), true, "face.smiling", "Quarrix, working, 42 percent", true},
        {"paused", running(true), true, "pause.circle", "Quarrix, paused, 42 percent", true},
        {"waiting only", waiting, true, "face.smiling", "Quarrix", true},
        {"just finished, option off", finished, true, "checkmark.circle", "Quarrix, finished", false},
        {"idle, option on", StatusItemState{}, true, "face.smiling", "Quarrix", false},
        {"idle, option off", idleHidden, false, "", "", false},
        {"increased contrast", contrast, true, "face.smiling", "Quarrix, working, 42 percent", false},
    };
    for (const auto& c : cases) {
        const auto look = statusItemLook(c.state);
        EXPECT_EQ(look.visible, c.visible) << c.name;
        EXPECT_EQ(look.symbol, c.symbol) << c.name;
        EXPECT_EQ(look.accessibleLabel, c.label) << c.name;
        EXPECT_EQ(look.green, c.green) << c.name;
    }
    // The tooltip is the status text while a job runs and the plain name otherwise.
    EXPECT_EQ(statusItemLook(running(false)).toolTip, "Compressing photo.png");
    EXPECT_EQ(statusItemLook(finished).toolTip, "Quarrix");
    EXPECT_EQ(statusItemLook(finished).title, "");
}

TEST(StatusItemLook, ThePlainSymbolStaysVisibleOnLightAndDarkPanels) {
    StatusItemState idle;
    idle.darkPanel = false;
    EXPECT_FALSE(statusItemLook(idle).lightInk) << "dark ink on a light panel";
    idle.darkPanel = true;
    EXPECT_TRUE(statusItemLook(idle).lightInk);

    // A GNOME desktop counts as dark even when the preference is light. The name can be one entry
    // of a colon-separated list, as in "ubuntu:GNOME", so comparing the whole string would miss
    // it. An empty name leaves the decision to the preference.
    const std::tuple<bool, const char*, bool> panels[] = {
        {false, "KDE", false}, {true, "KDE", true}, {false, "ubuntu:GNOME", true}, {false, "", false},
    };
    for (const auto& [prefersDark, desktop, dark] : panels)
        EXPECT_EQ(panelIsDark(prefersDark, desktop), dark) << desktop << " " << prefersDark;
}

}  // namespace
}  // namespace quarrix
