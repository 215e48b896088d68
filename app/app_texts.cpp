/*
 * Builds each text on demand from fixed English fragments, a tool's title or the plural name of
 * its inputs, and the numbers passed in. Nothing is stored between calls, so equal arguments give
 * equal text. Longer texts are composed from shorter ones: the paused line wraps the progress line
 * and the cancelled line starts with the stopping line, so rewording one changes the other as
 * well.
 */
#include "app/app_texts.h"

#include "engine/item_result.h"

#include <charconv>

namespace quarrix::AppTexts {

namespace {

QString titleOf(Tool tool) { return toQString(title(tool)); }
// The noun comes from the tool's input kind, so tools that take the same kind of input share it.
QString pluralOf(Tool tool) { return toQString(pluralName(inputKind(tool))); }

}  // namespace

QString lookingFor(Tool tool) { return QStringLiteral("Looking for ") + pluralOf(tool) + QStringLiteral("…"); }

QString progress(Tool tool, int done, int total) {
    // The counts are printed as given, without a range check. Pausing while files are still being
    // collected therefore reads "0 of 0", because the total is not known yet.
    return titleOf(tool) + QStringLiteral(": ") + QString::number(done) + QStringLiteral(" of ") +
           QString::number(total);
}

QString pausedProgress(Tool tool, int done, int total) {
    return QStringLiteral("Paused") + separator + progress(tool, done, total);
}

QString stopping() { return QStringLiteral("Stopping…"); }

QString stoppingAndCancelled(int waitingJobs) {
    // With nothing waiting the text is the plain stopping line. Otherwise 1 gives "1 waiting job
    // cancelled" and 2 gives "2 waiting jobs cancelled".
    if (waitingJobs < 1) return stopping();
    return stopping() + separator + QString::number(waitingJobs) + QStringLiteral(" waiting job") +
           (waitingJobs > 1 ? QStringLiteral("s") : QString()) + QStringLiteral(" cancelled");
}

QString noneFound(Tool tool, const QString& source) {
    return QStringLiteral("No ") + pluralOf(tool) + QStringLiteral(" found in ") + source + QStringLiteral(".");
}

// The separator leads because AppState::finish appends this straight to a finished summary.
QString textCopied() { return separator + QStringLiteral("text copied to clipboard"); }

QString doneCount(int count) { return QString::number(count) + QStringLiteral(" done"); }
QString skippedCount(int count) { return QString::number(count) + QStringLiteral(" skipped"); }
QString stoppedPartwayCount(int count) { return QString::number(count) + QStringLiteral(" stopped partway"); }
QString notStartedCount(int count) { return QString::number(count) + QStringLiteral(" not started"); }
QString notStartedDetail() { return QStringLiteral("Not started"); }
QString failedCount(int count) { return QString::number(count) + QStringLiteral(" failed"); }

QString elapsed(double seconds) {
    char buffer[64];
    // std::to_chars ignores the locale and writes no terminating zero, so the length has to come
    // from the returned end pointer. For 12.34 it writes "12.3", four characters.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::fixed, 1).ptr;
    return QString::fromLatin1(buffer, end - buffer) + QStringLiteral("s");
}

QString saving(int percent, std::int64_t bytesIn, std::int64_t bytesOut) {
    // The percentage is not derived from the two sizes here; the caller must pass values that
    // agree.
    return QStringLiteral("saved ") + QString::number(percent) + QStringLiteral("% (") +
           QString::fromStdString(formatBytes(bytesIn)) + QStringLiteral(" → ") +
           QString::fromStdString(formatBytes(bytesOut)) + QStringLiteral(")");
}

QString stoppedHeadline(Tool tool) { return titleOf(tool) + QStringLiteral(" stopped"); }
QString problemsHeadline(Tool tool) { return titleOf(tool) + QStringLiteral(" finished with problems"); }
QString finishedHeadline(Tool tool) { return titleOf(tool) + QStringLiteral(" finished"); }

QString addFilesCommand() { return QStringLiteral("Add Files…"); }
QString addFolderCommand() { return QStringLiteral("Add Folder…"); }
QString addButton() { return QStringLiteral("Add"); }
QString chooseInputsMessage() { return QStringLiteral("Choose files or folders"); }
QString useFolderButton() { return QStringLiteral("Use Folder"); }
QString useImageButton() { return QStringLiteral("Use Image"); }
QString chooseImageMessage() { return QStringLiteral("Choose the picture to show in the videos"); }

QString quitQuestion(const std::optional<Tool>& tool) {
    return QStringLiteral("Stop ") + (tool ? titleOf(*tool) : QStringLiteral("the job")) + QStringLiteral(" and quit?");
}

QString quitDetails(int waitingJobs) {
    QString text = QStringLiteral(
        "Files already finished are kept. The one being worked on is stopped, and nothing half-done is left behind");
    // The text so far has no full stop, so either ending can follow. A count of 1 gives "The 1
    // waiting job is cancelled.", 3 gives "The 3 waiting jobs are cancelled."
    if (waitingJobs < 1) return text + QStringLiteral(".");
    return text + QStringLiteral(". The ") + QString::number(waitingJobs) + QStringLiteral(" waiting job") +
           (waitingJobs == 1 ? QStringLiteral(" is") : QStringLiteral("s are")) + QStringLiteral(" cancelled.");
}

QString stopAndQuitButton() { return QStringLiteral("Stop and Quit"); }
QString cancelButton() { return QStringLiteral("Cancel"); }

QString okButton() { return QStringLiteral("OK"); }

QString noFilesSelected() { return QStringLiteral("No files or folders were selected."); }

QString aboutTitle() { return QStringLiteral("Quarrix"); }

QString aboutDetails(const QString& version) {
    return QStringLiteral("Version ") + version +
           QStringLiteral("\nBatch file tools for images, PDFs, documents, video and audio.");
}

}  // namespace quarrix::AppTexts
