// Everything the application state asks of the world around it, each behind a small interface:
// the job engine, where options are stored, time, notifications, dialogs and the desktop. The
// program hands the state the real ones (defaultAppServices); tests hand it fakes, so the whole
// state runs headless.
#pragma once

#include "app/job.h"
#include "app/job_record.h"
#include "catalog/tool.h"
#include "catalog/tool_options.h"
#include "convert/job/job_control.h"
#include "engine/file_collector.h"
#include "engine/item_result.h"
#include "engine/processor.h"
#include "platform/desktop/desktop_services.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QUuid>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace quarrix {

// The job engine as the state uses it. Every call may come from a background thread; run()
// blocks until the job ends.
class JobEngine {
public:
    virtual ~JobEngine() = default;
    virtual Paths expand(const Paths& items, Subfolders subfolders) = 0;
    virtual Paths files(Tool tool, const Paths& files) = 0;
    virtual std::vector<ItemResult> run(Tool tool, const Paths& files, const Paths& roots, const ToolOptions& options,
                                        JobControl& control, const Processor::ProgressReport& progress) = 0;
};

// Where the options record lives between runs.
class OptionsStore {
public:
    virtual ~OptionsStore() = default;
    virtual ToolOptions load() = 0;
    virtual void save(const ToolOptions& options) = 0;
};

// Time as the state sees it: a monotonic clock for elapsed times, the wall clock for records,
// and delayed calls on the main thread.
class Clock {
public:
    virtual ~Clock() = default;
    virtual std::chrono::steady_clock::time_point now() = 0;
    virtual QDateTime currentDateTime() = 0;
    // Calls `action` on the main thread after `delay`, unless `context` is gone by then.
    virtual void callAfter(std::chrono::milliseconds delay, QObject* context, std::function<void()> action) = 0;
};

// Progress and outcome notifications of jobs from outside the window, and the control requests
// their buttons send back.
class Notifier {
public:
    enum class Control { Pause, Resume, Stop, CancelAll };
    using ControlHandler = std::function<void(const QUuid& job, Control control)>;

    struct Progress {
        QUuid id;
        Tool tool = Tool::RemoveBackground;
        QString source;
        int done = 0;
        int total = 0;
        double fraction = 0;
        bool paused = false;
        int waiting = 0;
        bool isUpdate = false;  // replaces the job's earlier notification
    };

    virtual ~Notifier() = default;
    // Replaces any handler set before; called on the main thread.
    virtual void setControlHandler(ControlHandler handler) = 0;
    virtual void requestPermissionIfNeeded() = 0;
    // The keys of the pause shortcut once it is held, so the texts offer it; empty: not held.
    virtual void setPauseShortcut(const QString&) {}
    virtual void jobProgress(const Progress& progress) = 0;
    virtual void jobFinished(const QUuid& id, const JobRecord& record) = 0;
    // Whether a notification is still on its way to the server (a quit waits for it a while).
    virtual bool isDelivering() const { return false; }
    // The program is leaving now: send what still waits where that can be done at once, and
    // take away progress notifications whose buttons would outlive the program.
    virtual void finishUp() {}
};

// Asks for the password a protected PDF gets; nothing when the user cancels.
class PasswordPrompt {
public:
    virtual ~PasswordPrompt() = default;
    virtual std::optional<std::string> ask() = 0;
};

// Opens PDFs in the editor (an empty list opens nothing).
class EditorOpener {
public:
    virtual ~EditorOpener() = default;
    virtual void open(const Paths& pdfs) = 0;
};

// A modal file or folder dialog; an empty answer means cancelled.
class FileChooser {
public:
    enum class Pick { Files, Folder, Image, FilesOrFolders };
    struct Request {
        Pick pick = Pick::Files;
        bool allowsMultiple = false;
        bool canCreateFolders = false;
        QString acceptText;  // the button that confirms
        QString message;     // shown as the dialog's title; may be empty
        // The kind of files wanted, when the files are for a tool: their types are offered first
        // and, before any folder was used, the chooser opens where such files live.
        std::optional<InputKind> kind;
    };
    virtual ~FileChooser() = default;
    virtual Paths choose(const Request& request) = 0;
};

struct AppServices {
    std::unique_ptr<JobEngine> engine;
    std::unique_ptr<OptionsStore> optionsStore;
    std::unique_ptr<Clock> clock;
    std::unique_ptr<Notifier> notifier;
    std::unique_ptr<PasswordPrompt> passwordPrompt;
    std::unique_ptr<EditorOpener> editorOpener;
    std::unique_ptr<FileChooser> fileChooser;
    std::unique_ptr<FileRevealer> revealer;
    std::unique_ptr<SoundPlayer> sounds;
    std::unique_ptr<Clipboard> clipboard;
    // Applies the theme and appearance of a new options record; the look-and-feel layer installs
    // it. Empty: nothing to apply.
    std::function<void(const ToolOptions&)> applyLook;
};

}  // namespace quarrix
