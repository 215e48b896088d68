/*
 * Turns the job history into plain values for the recent jobs cards, with no widgets involved.
 * RecentJobsModel::make takes records from the front of the history up to the card limit and has
 * RecentCardModel::make fill each card. The history must therefore arrive newest first, as nothing
 * here sorts it.
 */
#include "window/recent_jobs_model.h"

#include "app/app_texts.h"
#include "look/tool_colors.h"
#include "platform/text/date_time_format.h"

#include <QLocale>
#include <QTimeZone>

#include <algorithm>

namespace quarrix {

std::string userLocale() { return QLocale::system().name().toStdString(); }

RecentCardModel RecentCardModel::make(const JobRecord& record, const std::string& locale) {
    RecentCardModel card;
    card.id = record.id;
    // The qualifier is needed: inside this class, plain `category` would find the card's own
    // field.
    card.category = quarrix::category(record.tool);
    card.tag = toQString(shortName(card.category));
    // A stop wins over failures, as in the record's headline.
    card.mark = record.wasStopped ? Mark::Stopped : record.hadFailures ? Mark::Failures : Mark::None;
    card.headline = toQString(title(record.tool)) + QStringLiteral(" – ") + record.source;
    card.summary = record.summary;
    // A record without a valid finish time leaves the text empty. The time is written in the
    // record's own time zone.
    if (record.finished.isValid())
        card.finished = QString::fromStdString(text::monthDayTime(record.finished.toMSecsSinceEpoch(), locale,
                                                                  record.finished.timeZone().id().toStdString()));
    // With 450 outputs the first 300 are copied; with 2, both are.
    const std::size_t shown = std::min(record.outputs.size(), RecentJobsModel::revealLimit);
    card.revealed.assign(record.outputs.begin(), record.outputs.begin() + std::ptrdiff_t(shown));
    card.showsReveal = !record.outputs.empty();
    return card;
}

RecentJobsModel RecentJobsModel::make(const JobRecords& history, const std::string& locale) {
    RecentJobsModel model;
    model.isEmpty = history.empty();
    if (history.size() > cardLimit)
        model.count = QStringLiteral("Latest %1 of %2").arg(cardLimit).arg(history.size());
    for (std::size_t index = 0; index < std::min(history.size(), cardLimit); ++index)
        model.cards.push_back(RecentCardModel::make(history[index], locale));
    return model;
}

// n columns need n * 240 + (n - 1) * 12, so one extra gap is added before dividing by 252. A width
// of 492 gives 504 / 252 = 2, while 491 gives 1.
int RecentJobsModel::columns(int width) { return std::max(1, (width + spacing) / (minimumColumnWidth + spacing)); }

QString RecentJobsModel::title() { return QStringLiteral("Recent"); }
QString RecentJobsModel::placeholder() {
    return QStringLiteral("Finished jobs appear here, with a shortcut to their results.");
}
QString RecentJobsModel::revealTooltip() { return QStringLiteral("Show in Files"); }
QString RecentJobsModel::revealAccessibleName() { return QStringLiteral("Show results in Files"); }

}  // namespace quarrix
