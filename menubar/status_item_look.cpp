#include "menubar/status_item_look.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace quarrix {

int wholePercent(double progress) {
    return int(std::lround(std::clamp(progress, 0.0, 1.0) * 100));
}

StatusItemLook statusItemLook(const StatusItemState& state) {
    StatusItemLook look;
    const bool active = state.isRunning || !state.queueEmpty;
    look.visible = active || state.justFinished || state.showWhenIdle;
    if (!look.visible) return look;
    look.percent = wholePercent(state.progress);
    if (state.isRunning) {
        look.title = QStringLiteral(" %1%").arg(look.percent);
        look.symbol = state.isPaused ? "pause.circle" : "face.smiling";
        look.accessibleLabel = QStringLiteral("Quarrix, %1, %2 percent")
                                   .arg(state.isPaused ? QStringLiteral("paused") : QStringLiteral("working"))
                                   .arg(look.percent);
        look.toolTip = state.status;
    } else {
        look.symbol = state.justFinished ? "checkmark.circle" : "face.smiling";
        look.accessibleLabel = state.justFinished ? QStringLiteral("Quarrix, finished") : QStringLiteral("Quarrix");
        look.toolTip = QStringLiteral("Quarrix");
    }
    look.green = active && !state.increasedContrast;
    look.lightInk = state.darkPanel;
    return look;
}

bool panelIsDark(bool prefersDark, const QString& desktop) {
    const auto names = desktop.split(QLatin1Char(':'));
    return prefersDark || names.contains(QStringLiteral("GNOME"), Qt::CaseInsensitive);
}

}  // namespace quarrix
