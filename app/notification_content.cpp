/*
 * Turns a job's progress, or its finished record, into the texts, buttons and picture values of
 * one notification. The two builders, progress and finished, fill a Content from the same small
 * helpers, and controlOf later reads a pressed button's identifier back into the control it was
 * made for. The identifiers put into the actions and those compared in controlOf are the same
 * constants, which is what ties the two directions together. No state is kept between calls.
 */
#include "app/notification_content.h"

#include "app/app_texts.h"
#include "look/tool_colors.h"

#include <algorithm>
#include <cmath>

namespace quarrix::NotificationContent {

namespace {

QString titleOf(Tool tool) { return toQString(title(tool)); }

// The total picks the form, not the number done: a job of one file reads "1 of 1" with the
// singular name. The two mixed kinds fall back to plain "files", but only in the plural.
QString noun(Tool tool, int total) {
    const InputKind kind = inputKind(tool);
    if (total == 1) return toQString(singularName(kind));
    if (kind == InputKind::ImageOrPDF || kind == InputKind::DocumentOrPDF) return QStringLiteral("files");
    return toQString(pluralName(kind));
}

// Rounding down keeps 100 for a job whose fraction has reached 1: 0.999 gives 99, where rounding
// to nearest would announce 100. NaN has to go first, because clamp lets it through and converting
// it to int is undefined.
int percentDown(double fraction) {
    if (std::isnan(fraction)) fraction = 0;
    return static_cast<int>(std::floor(std::clamp(fraction, 0.0, 1.0) * 100));
}

QString subtitleOf(Tool tool, const QString& source) {
    return toQString(shortName(category(tool))) + AppTexts::separator + source;
}

// Where else the job can be controlled: "here" only with buttons, the shortcut only when this
// run holds it. "here, from the tray, or with …" / "here or from the tray" / "from the tray".
QString placesToControl(bool canAnswer, const QString& shortcut) {
    const QString tray = QStringLiteral("from the tray");
    // The shortcut part brings its own leading comma, so it can follow either form; without
    // buttons the result is "from the tray, or with" and the keys.
    const QString keys = shortcut.isEmpty() ? QString() : QStringLiteral(", or with ") + shortcut;
    return canAnswer ? QStringLiteral("here") + (keys.isEmpty() ? QStringLiteral(" or ") : QStringLiteral(", ")) + tray + keys
                     : tray + keys;
}

QPair<QString, QString> button(const QString& identifier, const QString& title) { return {identifier, title}; }

}  // namespace

// DesktopNotifier::answer relies on the empty result to tell the reveal actions from the controls.
std::optional<Notifier::Control> controlOf(const QString& action) {
    if (action == pauseAction) return Notifier::Control::Pause;
    if (action == resumeAction) return Notifier::Control::Resume;
    if (action == stopAction) return Notifier::Control::Stop;
    if (action == cancelAllAction) return Notifier::Control::CancelAll;
    return std::nullopt;
}

Content progress(const Notifier::Progress& progress, bool canAnswer, const QString& shortcut) {
    Content content;
    const QString done = QString::number(progress.done);
    const QString total = QString::number(progress.total);
    const QString files = noun(progress.tool, progress.total);
    const QString places = placesToControl(canAnswer, shortcut);
    // Paused is tested before isUpdate, so an update about a paused job still says "Paused" and
    // not a percentage.
    if (progress.paused) {
        content.title = titleOf(progress.tool) + AppTexts::separator + QStringLiteral("Paused");
        content.body = done + QStringLiteral(" of ") + total + QLatin1Char(' ') + files + QStringLiteral(" done. Resume ") +
                       places + QLatin1Char('.');
    } else if (progress.isUpdate) {
        content.title = titleOf(progress.tool) + AppTexts::separator + QString::number(percentDown(progress.fraction)) +
                        QLatin1Char('%');
        content.body = done + QStringLiteral(" of ") + total + QLatin1Char(' ') + files + QStringLiteral(" done");
    } else {
        content.title = titleOf(progress.tool) + AppTexts::separator + QStringLiteral("Started");
        content.body = total + QLatin1Char(' ') + files + QStringLiteral(". Pause or stop it ") + places +
                       QLatin1Char('.');
    }
    content.subtitle = subtitleOf(progress.tool, progress.source);
    if (progress.waiting >= 1)
        content.subtitle += AppTexts::separator + QString::number(progress.waiting) + QStringLiteral(" more waiting");

    // The first button follows the paused state and Stop stays second. The list is filled even
    // when canAnswer is false; notificationOf leaves it out for a server without buttons.
    content.actions = {progress.paused ? button(resumeAction, QStringLiteral("Resume")) : button(pauseAction, QStringLiteral("Pause")),
                       button(stopAction, QStringLiteral("Stop"))};
    if (progress.waiting >= 1) content.actions << button(cancelAllAction, QStringLiteral("Cancel All"));
    content.status = progress.paused ? NotificationArt::Status::Paused : NotificationArt::Status::Running;
    // The picture's badge tells the same percentage as the title, so both come from the job's
    // fraction cut to whole percents (the badge rounds, which leaves whole percents as they are).
    content.artProgress = percentDown(progress.fraction) / 100.0;
    return content;
}

// A stop outranks failures: a job that had failures and was then stopped reads "Stopped". The
// sound in jobFinished is chosen in the same order, so the two should change together.
Content finished(const JobRecord& record) {
    Content content;
    QString outcome;
    if (record.wasStopped) {
        outcome = QStringLiteral("Stopped");
        content.status = NotificationArt::Status::Stopped;
    } else if (record.hadFailures) {
        outcome = QStringLiteral("Finished with problems");
        content.status = NotificationArt::Status::Problem;
    } else {
        outcome = QStringLiteral("Done");
        content.status = NotificationArt::Status::Done;
    }
    content.title = titleOf(record.tool) + AppTexts::separator + outcome;
    content.subtitle = subtitleOf(record.tool, record.source);
    content.body = record.summary;
    // Nothing written, nothing to show: a job stopped before its first file or one whose files
    // all failed offers no empty file-manager window.
    if (!record.outputs.empty())
        content.actions = {button(defaultAction, QStringLiteral("Show in Files")), button(showAction, QStringLiteral("Show in Files"))};
    // The ring is full for all three outcomes; the status is what sets them apart.
    content.artProgress = 1;
    return content;
}

// An empty summary gives the subtitle alone, without a trailing line break.
QString bodyText(const Content& content) {
    if (content.body.isEmpty()) return content.subtitle;
    return content.subtitle + QLatin1Char('\n') + content.body;
}

}  // namespace quarrix::NotificationContent
