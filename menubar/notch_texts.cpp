/*
 * Derives the pill's tool, texts, badge and colours from the model and the application state,
 * holding no state of its own. Where both are passed in, the done phase is checked first, then the
 * current job and the queue.
 */
#include "menubar/notch_texts.h"

#include "look/theme.h"

namespace quarrix::NotchTexts {

namespace {

bool showsFinished(const NotchModel& model) { return model.phase().isDone() && model.finished(); }

}  // namespace

// A done phase without a record yields no tool instead of falling through to the running job.
std::optional<Tool> tool(const NotchModel& model, const AppState& state) {
    if (model.phase().isDone()) {
        if (model.finished()) return model.finished()->tool;
        return std::nullopt;
    }
    if (state.current()) return state.current()->tool;
    return std::nullopt;
}

DoneTone doneTone(const std::optional<JobRecord>& finished) {
    if (!finished) return DoneTone::Green;
    // Stopped is tested before failures, so a job that was stopped after some failures shows gray.
    if (finished->wasStopped) return DoneTone::Gray;
    if (finished->hadFailures) return DoneTone::Orange;
    return DoneTone::Green;
}

std::string doneSymbol(const std::optional<JobRecord>& finished) {
    switch (doneTone(finished)) {
    case DoneTone::Gray: return "stop.circle.fill";
    case DoneTone::Orange: return "exclamationmark.circle.fill";
    // Green leaves the switch and shares the final return with values outside the enum.
    case DoneTone::Green: break;
    }
    return "checkmark.circle.fill";
}

QColor toneColor(DoneTone tone) {
    switch (tone) {
    case DoneTone::Gray: return QColor(142, 142, 147);
    case DoneTone::Orange: return Theme::statusOrange();
    case DoneTone::Green: break;
    }
    return QColor::fromRgbF(0.2f, 0.84f, 0.45f);
}

QString titleLine(const NotchModel& model, const AppState& state) {
    if (showsFinished(model)) return model.finished()->headline();
    if (!state.current()) return QStringLiteral("Quarrix");
    QString line = QString::fromUtf8(title(state.current()->tool));
    if (state.isPaused()) line += QStringLiteral(" · Paused");
    return line;
}

QString subtitleLine(const NotchModel& model, const AppState& state) {
    if (showsFinished(model)) return model.finished()->summary;
    // The count is always present and the rest only when it applies: 3 of 10 done with no current
    // job and two queued reads "3 of 10 · 2 waiting".
    QStringList parts{QStringLiteral("%1 of %2").arg(state.currentDone()).arg(state.currentTotal())};
    if (state.current()) parts << state.current()->inputSummary();
    if (!state.queue().empty()) parts << QStringLiteral("%1 waiting").arg(state.queue().size());
    return parts.join(QStringLiteral(" · "));
}

QString waitingBadge(const NotchModel& model, const AppState& state) {
    if (model.phase().isDone() || state.queue().empty()) return {};
    return QStringLiteral("+%1").arg(state.queue().size());
}

Paths revealedOutputs(const JobRecord& record) {
    // Trims a copy to the first revealLimit paths, leaving the record whole.
    Paths outputs = record.outputs;
    if (outputs.size() > AppState::revealLimit) outputs.resize(AppState::revealLimit);
    return outputs;
}

}  // namespace quarrix::NotchTexts
