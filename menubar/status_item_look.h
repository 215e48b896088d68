// What the tray item shows for a moment of the application state: whether it is there at all,
// its symbol, the percentage, the spoken label, its colour and its tooltip. Kept apart from the
// tray so every state can be checked without a desktop.
#pragma once

#include <QString>

#include <string>

namespace quarrix {

// The state the tray item follows.
struct StatusItemState {
    double progress = 0;  // 0 to 1
    bool isRunning = false;
    bool isPaused = false;
    bool queueEmpty = true;
    bool justFinished = false;  // within 4 s of a job's end
    bool showWhenIdle = true;   // the option showMenuBarIconWhenIdle
    bool increasedContrast = false;
    bool darkPanel = true;  // the tray sits on a dark panel
    QString status;  // the running job's status line
};

struct StatusItemLook {
    bool visible = false;
    QString title;       // " 42%" while running, else empty
    std::string symbol;  // symbol name
    QString accessibleLabel;
    bool green = false;  // drawn in the status green rather than as a plain template
    bool lightInk = true;  // otherwise plain: near-white on a dark panel, near-black on a light one
    QString toolTip;
    int percent = 0;
};

// Progress as a whole percentage, halves away from zero (0.125 gives 13).
int wholePercent(double progress);

StatusItemLook statusItemLook(const StatusItemState& state);

// Whether the panel that holds the tray is dark. GNOME's top bar stays dark in either colour
// scheme; elsewhere the panel follows the scheme the user prefers. `desktop` is
// XDG_CURRENT_DESKTOP.
bool panelIsDark(bool prefersDark, const QString& desktop);

}  // namespace quarrix
