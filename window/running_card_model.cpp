/*
 * Works in two steps: of() copies the figures out of the state, and make() derives the card's
 * texts and bar fraction from that copy alone, without reading the state again.
 */
#include "window/running_card_model.h"

#include "app/app_state.h"
#include "app/app_texts.h"

#include <algorithm>
#include <cmath>

namespace quarrix {

RunningCardSnapshot RunningCardSnapshot::of(const AppState& state) {
    RunningCardSnapshot snapshot;
    // With no current job the snapshot keeps its default tool, so the card still has a title and a
    // chip.
    if (const auto& job = state.current()) snapshot.tool = job->tool;
    snapshot.done = state.currentDone();
    snapshot.total = state.currentTotal();
    snapshot.progress = state.progress();
    snapshot.isPaused = state.isPaused();
    snapshot.waiting = static_cast<int>(state.queue().size());
    return snapshot;
}

RunningCardModel RunningCardModel::make(const RunningCardSnapshot& snapshot) {
    RunningCardModel model;
    model.title = toQString(quarrix::title(snapshot.tool));
    // Clamping would let NaN through, and turning that into a whole percent below is undefined, so
    // anything not finite counts as 0. A progress of 1.2 becomes 1.
    model.fraction = std::clamp(std::isfinite(snapshot.progress) ? snapshot.progress : 0.0, 0.0, 1.0);
    // Avoids showing "0 of 0"; the text is the same while paused.
    if (snapshot.total == 0) {
        model.progressText = QStringLiteral("Starting…");
    } else {
        // Whole percents, cut rather than rounded: 0.999 is not yet done.
        const int percent = static_cast<int>(std::floor(model.fraction * 100));
        model.progressText = QStringLiteral("%1%2 of %3 · %4%")
                                 .arg(snapshot.isPaused ? QStringLiteral("Paused · ") : QString())
                                 .arg(snapshot.done)
                                 .arg(snapshot.total)
                                 .arg(percent);
    }
    model.pauseTitle = snapshot.isPaused ? QStringLiteral("Resume") : QStringLiteral("Pause");
    if (snapshot.waiting > 0) {
        model.waitingText = QStringLiteral("%1 waiting").arg(snapshot.waiting);
        model.showsCancelAll = true;
        model.cancelAllHelp = QStringLiteral("Stop this job and remove the %1 waiting").arg(snapshot.waiting);
    }
    return model;
}

// For a width of 200, a fraction of 0.01 gives 8 rather than 2, and 0.5 gives 100. The result can
// exceed a width below 8, so the painter limits it.
double RunningCardModel::barWidth(double width) const { return std::max(minimumBarWidth, width * fraction); }

}  // namespace quarrix
