// Every sentence the application core shows: status lines of the running job, the parts of a
// finished job's summary, record headlines and the chooser texts. Byte for byte as users see
// them ("…" is one character, parts are joined with " · "); numbers are plain decimal.
#pragma once

#include "catalog/tool.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string_view>

namespace quarrix {

inline QString toQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

namespace AppTexts {

inline const QString separator = QStringLiteral(" · ");

// Status lines of the running job.
QString lookingFor(Tool tool);                         // "Looking for images…"
QString progress(Tool tool, int done, int total);      // "Resize: 3 of 10"
QString pausedProgress(Tool tool, int done, int total);  // "Paused · Resize: 3 of 10"
QString stopping();                                    // "Stopping…"
QString stoppingAndCancelled(int waitingJobs);         // "Stopping… · 2 waiting jobs cancelled"
QString noneFound(Tool tool, const QString& source);   // "No PDFs found in Scans."
QString textCopied();                                  // " · text copied to clipboard"

// Parts of the summary line.
QString doneCount(int count);
QString skippedCount(int count);
QString stoppedPartwayCount(int count);
QString notStartedCount(int count);
QString failedCount(int count);
// A result row's word for a file a stop kept from starting, the same as the summary's.
QString notStartedDetail();  // "Not started"
QString elapsed(double seconds);  // "7.3s": one decimal, a point whatever the locale
QString saving(int percent, std::int64_t bytesIn, std::int64_t bytesOut);  // "saved 62% (1.2 MB → 456 KB)"

// Record headlines.
QString stoppedHeadline(Tool tool);
QString problemsHeadline(Tool tool);
QString finishedHeadline(Tool tool);

// Choosers. Linux dialogs pick files or folders, never both, so the window offers two entries.
QString addFilesCommand();       // "Add Files…"
QString addFolderCommand();      // "Add Folder…"
QString addButton();             // "Add"
QString chooseInputsMessage();   // "Choose files or folders"
QString useFolderButton();       // "Use Folder"
QString useImageButton();        // "Use Image"
QString chooseImageMessage();    // "Choose the picture to show in the videos"

// The question before quitting while a job runs. A null tool stands for a job not known yet.
QString quitQuestion(const std::optional<Tool>& tool);  // "Stop Compress Video and quit?"
QString quitDetails(int waitingJobs);                    // "Files already finished are kept. … cancelled."
QString stopAndQuitButton();                             // "Stop and Quit"
QString cancelButton();                                  // "Cancel"

QString okButton();                                      // "OK"
// A file-manager action run with nothing selected.
QString noFilesSelected();                               // "No files or folders were selected."
QString aboutTitle();                                    // "Quarrix"
QString aboutDetails(const QString& version);            // "Version 0.1.0\nBatch file tools for …"

}  // namespace AppTexts

}  // namespace quarrix
