/*
 * Filters and orders the tool catalog for a typed query, and supplies the panel's labels and small
 * decisions as plain values. matches does the searching; visible cuts its result to the rows
 * shown, and moveHighlight steps through a number of rows given by the caller. Nothing here keeps
 * state between calls apart from the constant list of quick tools.
 */
#include "menubar/panel_search.h"

#include <algorithm>

namespace quarrix::PanelSearch {

namespace {

QString lower(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())).toLower(); }

// Spaces and tabs only: a line break is part of the query.
QString trimmed(const QString& text) {
    // The second loop stops at begin, so text made up of blanks gives an empty string and never a
    // negative length.
    qsizetype begin = 0, end = text.size();
    auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (begin < end && blank(text[begin])) ++begin;
    while (end > begin && blank(text[end - 1])) --end;
    return text.mid(begin, end - begin);
}

}  // namespace

std::vector<Tool> matches(const QString& query) {
    const QString q = trimmed(query).toLower();
    std::vector<Tool> found;
    // Every string contains the empty one, so without this a blank query would list the whole
    // catalog.
    if (q.isEmpty()) return found;
    for (const Tool tool : allTools()) {
        if (lower(title(tool)).contains(q) || lower(subtitle(tool)).contains(q) ||
            lower(rawValue(category(tool))).contains(q))
            found.push_back(tool);
    }
    // The comparison only separates titles that begin with the query from the others. Within each
    // group tools count as equal, and the stable sort leaves them in catalog order.
    std::stable_sort(found.begin(), found.end(), [&](Tool a, Tool b) {
        return lower(title(a)).startsWith(q) && !lower(title(b)).startsWith(q);
    });
    return found;
}

std::vector<Tool> visible(const QString& query) {
    auto found = matches(query);
    if (found.size() > std::size_t(visibleLimit)) found.resize(visibleLimit);
    return found;
}

int moveHighlight(int highlighted, int rows, int step) {
    if (rows <= 0) return highlighted;
    // C++ keeps the sign in a remainder, hence the second step: with 3 rows, going up from 0 gives
    // -1, then 2, then 2. Going down from 2 gives 3, then 0.
    return ((highlighted + step) % rows + rows) % rows;
}

QString noMatchText(const QString& query) { return QStringLiteral("No tool matches “%1”").arg(query); }

}  // namespace quarrix::PanelSearch

namespace quarrix::PanelTexts {

const std::vector<Tool>& quickTools() {
    static const std::vector<Tool> tools{Tool::Compress,  Tool::RemoveBackground, Tool::Convert,
                                         Tool::MergePDFs, Tool::EditPDF,          Tool::CompressVideo};
    return tools;
}

QString tileLabel(Tool tool) {
    if (tool == Tool::Compress) return QStringLiteral("Compress Images");
    if (tool == Tool::Convert) return QStringLiteral("Convert Image");
    return QString::fromUtf8(title(tool));
}

QString waitingTrailing(int queued) {
    return QStringLiteral("%1 job%2").arg(queued).arg(queued == 1 ? "" : "s");
}

QString recentTrailing(int records) {
    // With 5 records the text says 3 more; with 2 or fewer the number would be zero or negative,
    // so there is none.
    if (records < 3) return {};
    return QStringLiteral("%1 more in the app").arg(records - 2);
}

Paths droppedFiles(const QList<QUrl>& urls) {
    Paths files;
    for (const QUrl& url : urls)
        if (url.isLocalFile()) files.emplace_back(url.toLocalFile().toStdString());
    return files;
}

PillKind pillKind(bool isRunning, bool isPaused) {
    // Pausing counts only while something runs: paused but idle still reads as Ready.
    if (!isRunning) return PillKind::Ready;
    return isPaused ? PillKind::Paused : PillKind::Working;
}

QString pillLabel(PillKind kind) {
    switch (kind) {
    case PillKind::Paused: return QStringLiteral("Paused");
    case PillKind::Working: return QStringLiteral("Working");
    case PillKind::Ready: break;
    }
    return QStringLiteral("Ready");
}

}  // namespace quarrix::PanelTexts
