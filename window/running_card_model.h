// What the running job's card shows, from the state's progress figures alone.
#pragma once

#include "catalog/tool.h"

#include <QString>

namespace quarrix {

class AppState;

struct RunningCardSnapshot {
    Tool tool = Tool::RemoveBackground;
    int done = 0;
    int total = 0;  // 0 until the job's folders are expanded
    double progress = 0;
    bool isPaused = false;
    int waiting = 0;

    static RunningCardSnapshot of(const AppState& state);
};

struct RunningCardModel {
    static constexpr double minimumBarWidth = 8;

    QString title;
    QString progressText;
    QString waitingText;    // empty: nothing waits
    QString pauseTitle;     // "Pause" or "Resume"
    bool showsCancelAll = false;
    QString cancelAllHelp;
    double fraction = 0;    // of the bar, clamped to 0…1

    static RunningCardModel make(const RunningCardSnapshot& snapshot);
    // The filled part of a bar `width` wide.
    double barWidth(double width) const;
};

}  // namespace quarrix
