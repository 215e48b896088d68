// The one application state: what the user has chosen in the main window (files, tool, options),
// what runs (the current job, its progress and status), what waits (the queue) and what ran (the
// results of the last window job and the history of eight). Every window, the tray, the activity
// panel and the notifications read its published properties and change it only through its
// operations. It lives on the main thread: every property changes there and every change signal
// is sent there. Folder scans and file collection run on the state's own thread pool; a job's
// files run in the job engine, driven from a second pool of one thread, so the main thread only
// applies results.
//
// Order guarantees watchers rely on: a finished job's record is at the front of `history` before
// `isRunning` turns false, and a starting job has left `queue` before `isRunning` turns true.
#pragma once

#include "app/app_services.h"
#include "app/job.h"
#include "app/job_record.h"
#include "app/job_summary.h"

#include <QObject>
#include <QString>
#include <QThreadPool>

#include <map>
#include <type_traits>
#include <memory>
#include <optional>

namespace quarrix {

using OptionalTool = std::optional<Tool>;
using OptionalJob = std::optional<Job>;

class AppState : public QObject {
    Q_OBJECT
    Q_PROPERTY(quarrix::Paths inputs READ inputs NOTIFY inputsChanged)
    Q_PROPERTY(quarrix::Paths expanded READ expanded NOTIFY expandedChanged)
    Q_PROPERTY(bool isScanning READ isScanning NOTIFY isScanningChanged)
    Q_PROPERTY(quarrix::Tool selectedTool READ selectedTool WRITE setSelectedTool NOTIFY selectedToolChanged)
    Q_PROPERTY(bool showingSettings READ showingSettings WRITE setShowingSettings NOTIFY showingSettingsChanged)
    Q_PROPERTY(quarrix::ToolOptions options READ options WRITE setOptions NOTIFY optionsChanged)
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY isRunningChanged)
    Q_PROPERTY(bool isPaused READ isPaused NOTIFY isPausedChanged)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    Q_PROPERTY(quarrix::ItemResults results READ results NOTIFY resultsChanged)
    Q_PROPERTY(quarrix::OptionalTool resultsTool READ resultsTool NOTIFY resultsToolChanged)
    Q_PROPERTY(quarrix::OptionalJob current READ current NOTIFY currentChanged)
    Q_PROPERTY(int currentDone READ currentDone NOTIFY currentDoneChanged)
    Q_PROPERTY(int currentTotal READ currentTotal NOTIFY currentTotalChanged)
    Q_PROPERTY(quarrix::Jobs queue READ queue NOTIFY queueChanged)
    Q_PROPERTY(quarrix::JobRecords history READ history NOTIFY historyChanged)

public:
    static constexpr std::size_t historyLimit = 8;
    static constexpr std::size_t revealLimit = 300;
    static constexpr std::chrono::milliseconds firstNotificationDelay{2000};

    // Loads the options through the store and installs the notifier's control handler; scans
    // nothing and shows nothing.
    explicit AppState(AppServices services, QObject* parent = nullptr);
    // Stops the running job and waits for the state's background work to end.
    ~AppState() override;

    // The program's one instance; made on first use with the real services unless the launch
    // made it first with makeShared.
    static AppState& shared();
    static AppState& makeShared(AppServices services, QObject* parent);

    const Paths& inputs() const { return m_inputs; }
    const Paths& expanded() const { return m_expanded; }
    bool isScanning() const { return m_isScanning; }
    Tool selectedTool() const { return m_selectedTool; }
    // Every assignment also leaves the settings page, even of the tool already chosen.
    void setSelectedTool(Tool tool);
    bool showingSettings() const { return m_showingSettings; }
    void setShowingSettings(bool showing);
    const ToolOptions& options() const { return m_options; }
    // Saves the record; rescans when includeSubfolders changed; applies the look when the theme or
    // appearance changed. Assigning an equal record changes nothing.
    void setOptions(const ToolOptions& options);
    // Changes a copy of the options and assigns it back in one step.
    void updateOptions(const std::function<void(ToolOptions&)>& change);
    bool isRunning() const { return m_isRunning; }
    bool isPaused() const { return m_isPaused; }
    double progress() const { return m_progress; }
    const QString& status() const { return m_status; }
    const ItemResults& results() const { return m_results; }
    const OptionalTool& resultsTool() const { return m_resultsTool; }
    // The inputs of the window job the results belong to.
    const Paths& resultsInputs() const { return m_resultsInputs; }
    // The job whose story `status` tells: the running one, else the last to end; none after
    // clear(). It changes just before the status does.
    const OptionalJob& statusJob() const { return m_statusJob; }
    const OptionalJob& current() const { return m_current; }
    int currentDone() const { return m_currentDone; }
    int currentTotal() const { return m_currentTotal; }
    const Jobs& queue() const { return m_queue; }
    const JobRecords& history() const { return m_history; }

    // Inputs of the main window.
    // Appends what is not an input yet (compared by standardized path; the new ones are not
    // compared with each other) and rescans when something was added. Always leaves settings.
    void add(const Paths& items);
    // Replaces the selection with files from outside the window and picks a fitting tool once
    // they are scanned.
    void open(const Paths& items);
    // Removes every input equal to the item, and rescans even when there was none.
    void remove(const std::filesystem::path& item);
    void clear();

    // Files of the newest scan that the kind's tools accept (image counts GIFs too).
    int count(InputKind kind) const;
    int matchingCount() const { return count(inputKind(m_selectedTool)); }
    Paths allOutputs() const;

    // Dialogs of the main window; a cancelled dialog changes nothing.
    void chooseFiles();   // "Add Files…"
    void chooseFolder();  // "Add Folder…"
    void chooseOutputFolder();
    void chooseAudioVideoImage();

    // Jobs.
    // The Run button: the selected tool over the window's inputs.
    void run();
    // Tool links, file-manager actions and the tray panel. `setting` is applied to the job's copy
    // of the options only.
    void runFromFinder(Tool tool, const Paths& items, const std::optional<std::string>& setting);
    void pause();
    void resume();
    void togglePause();
    // Ends the running job as stopped; waiting jobs start after it.
    void stop();
    // Stops the running job and drops every waiting one.
    void cancelAll();
    // Drops one waiting job; a job no longer waiting is ignored.
    void cancelQueued(const QUuid& job);

    // Shows files in the file manager, for the views' output links (they cap the list themselves
    // where they must).
    void reveal(const Paths& files) { m_services.revealer->reveal(files); }

    // Opens the main window; installed by the launch, only kept here for those who need it.
    void setShowWindowAction(std::function<void()> action) { m_showWindow = std::move(action); }
    const std::function<void()>& showWindowAction() const { return m_showWindow; }

    // The program is quitting: jobs asked for from now on wait and none starts, so the quit never
    // cuts a job it has just begun. One way; the running job still ends normally.
    void beginQuit();
    bool isQuitting() const { return m_isQuitting; }
    // The pause shortcut's keys, once the launch holds it (notifications then offer it).
    void setPauseShortcut(const QString& keys) { m_services.notifier->setPauseShortcut(keys); }
    // Job notifications still on their way to the server; a quit waits for them a while.
    bool isNotifying() const { return m_services.notifier->isDelivering(); }
    // The last step of a quit: no progress notification with buttons outlives the program.
    void finishNotifications() { m_services.notifier->finishUp(); }

signals:
    void inputsChanged(const quarrix::Paths& inputs);
    void expandedChanged(const quarrix::Paths& expanded);
    void isScanningChanged(bool isScanning);
    void selectedToolChanged(quarrix::Tool tool);
    void showingSettingsChanged(bool showing);
    void optionsChanged(const quarrix::ToolOptions& options);
    void isRunningChanged(bool isRunning);
    void isPausedChanged(bool isPaused);
    void progressChanged(double progress);
    void statusChanged(const QString& status);
    void resultsChanged(const quarrix::ItemResults& results);
    void resultsToolChanged(const quarrix::OptionalTool& tool);
    void currentChanged(const quarrix::OptionalJob& current);
    void currentDoneChanged(int done);
    void currentTotalChanged(int total);
    void queueChanged(const quarrix::Jobs& queue);
    void historyChanged(const quarrix::JobRecords& history);

private:
    template <typename T, typename Signal>
    void publish(T& field, T value, Signal changed);

    void setInputs(Paths inputs);
    void rescan();
    void applyScan(int generation, Paths expanded, std::map<InputKind, int> counts);
    void pickFittingTool();

    void enqueue(Job job);
    void startNext();
    void collected(const QUuid& jobId, Paths files);
    void reportProgress(const QUuid& jobId, int done, int total, double fraction);
    void scheduleProgressNotification(const Job& job);
    void updateProgressNotification();
    // The running job has been told to stop and is winding down.
    bool isStopping() const;
    void finish(const Job& job, ItemResults results, bool stopped, double elapsedSeconds);
    void handleControl(const QUuid& job, Notifier::Control control);
    bool copyExtractedText(const ItemResults& results);
    // Runs `action` on the main thread; safe from any thread while the state exists.
    void post(std::function<void()> action);

    AppServices m_services;

    Paths m_inputs;
    Paths m_expanded;
    bool m_isScanning = false;
    Tool m_selectedTool = Tool::RemoveBackground;
    bool m_showingSettings = false;
    ToolOptions m_options;
    bool m_isRunning = false;
    bool m_isPaused = false;
    double m_progress = 0;
    QString m_status;
    ItemResults m_results;
    OptionalTool m_resultsTool;
    Paths m_resultsInputs;
    OptionalJob m_statusJob;
    OptionalJob m_current;
    int m_currentDone = 0;
    int m_currentTotal = 0;
    Jobs m_queue;
    JobRecords m_history;

    std::shared_ptr<JobControl> m_control;
    std::chrono::steady_clock::time_point m_jobStart;
    bool m_progressNotified = false;
    int m_lastQuarter = 0;
    int m_scanGeneration = 0;
    bool m_pickToolAfterScan = false;
    std::map<InputKind, int> m_kindCounts;
    bool m_isQuitting = false;
    std::function<void()> m_showWindow;

    QThreadPool m_backgroundPool;  // rescans and file collection
    QThreadPool m_jobPool;         // one thread that waits on the engine for the running job
};

template <typename T, typename Signal>
inline void AppState::publish(T& field, T value, Signal changed) {
    // Results have no equality (each carries a fresh identifier): a new list is always news.
    if constexpr (!std::is_same_v<T, ItemResults>) {
        if (field == value) return;
    }
    field = std::move(value);
    emit(this->*changed)(field);
}

}  // namespace quarrix

Q_DECLARE_METATYPE(quarrix::Paths)
Q_DECLARE_METATYPE(quarrix::ToolOptions)
Q_DECLARE_METATYPE(quarrix::ItemResults)
Q_DECLARE_METATYPE(quarrix::OptionalTool)
Q_DECLARE_METATYPE(quarrix::OptionalJob)
Q_DECLARE_METATYPE(quarrix::Jobs)
Q_DECLARE_METATYPE(quarrix::JobRecords)
