// The tray panel's tool search and the small texts and rules of its sections, kept free of
// widgets so the keys and the orderings can be checked as plain values.
#pragma once

#include "app/job.h"
#include "catalog/tool.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <vector>

namespace quarrix::PanelSearch {

// The results list shows at most this many rows; the keys work on them alone.
inline constexpr int visibleLimit = 7;

// Every tool whose title, subtitle or category name holds the trimmed, lower-cased query, those
// whose title begins with it first, catalog order otherwise. Empty for an empty query.
std::vector<Tool> matches(const QString& query);
// The first rows of matches, as the list shows them.
std::vector<Tool> visible(const QString& query);

// The highlight after an arrow key (step +1 down, -1 up), wrapping; unchanged with no rows.
int moveHighlight(int highlighted, int rows, int step);

// "No tool matches “<query>”", the query as typed.
QString noMatchText(const QString& query);

}  // namespace quarrix::PanelSearch

namespace quarrix::PanelTexts {

// The tools of the quick-action tiles, in order.
const std::vector<Tool>& quickTools();
// A tile's label: two tools get a fuller name than their title.
QString tileLabel(Tool tool);
// "1 job", "3 jobs".
QString waitingTrailing(int queued);
// "<n - 2> more in the app" with three records or more, else empty.
QString recentTrailing(int records);
// The file paths among dropped URLs, in drop order; web links are left out.
Paths droppedFiles(const QList<QUrl>& urls);

enum class PillKind { Paused, Working, Ready };
PillKind pillKind(bool isRunning, bool isPaused);
QString pillLabel(PillKind kind);

}  // namespace quarrix::PanelTexts
