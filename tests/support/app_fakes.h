// Stand-ins for everything the application state asks of the world, for tests that run the state
// headless: a scripted job engine the test drives step by step, a clock the test advances, and
// recorders for notifications, sounds, clipboard, reveal, dialogs and the options store.
#pragma once

#include "app/app_services.h"
#include "app/app_state.h"
#include "support/qt_application.h"

#include <QPointer>

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <variant>

namespace quarrix::testing {

// A job engine that expands items to themselves (names decide kinds, no file is touched) and
// whose run() waits for the test's commands: report progress, then finish.
class ScriptedEngine : public JobEngine {
public:
    struct Report {
        int done, total;
        double fraction;
    };
    struct Finish {
        std::optional<ItemResults> results;  // nothing: each file done, or "Stopped" once cancelled
    };

    Paths expand(const Paths& items, Subfolders) override {
        std::unique_lock lock(m_lock);
        ++m_expansions;
        const std::string key = items.empty() ? std::string() : items.front().string();
        m_changed.wait(lock, [&] { return !m_held.contains(key); });
        return items;
    }
    Paths files(Tool tool, const Paths& files) override { return FileCollector::files(tool, files); }

    ItemResults run(Tool, const Paths& files, const Paths&, const ToolOptions&, JobControl& control,
                    const Processor::ProgressReport& progress) override {
        std::unique_lock lock(m_lock);
        ++m_runs;
        m_lastControl = &control;
        m_lastFiles = files;
        m_changed.notify_all();
        // Like the real engine: a job stopped before it began starts no file.
        if (control.isCancelled()) return ended(stoppedResults(files, control), control);
        for (;;) {
            m_changed.wait(lock, [&] { return !m_commands.empty(); });
            auto command = std::move(m_commands.front());
            m_commands.pop_front();
            if (auto* report = std::get_if<Report>(&command)) {
                lock.unlock();
                progress(report->done, report->total, report->fraction);
                lock.lock();
                continue;
            }
            auto& finish = std::get<Finish>(command);
            if (finish.results) return ended(std::move(*finish.results), control);
            return ended(stoppedResults(files, control), control);
        }
    }

    // Expansions whose first item is `item` wait until released.
    void hold(const std::filesystem::path& item) {
        std::lock_guard guard(m_lock);
        m_held.insert(item.string());
    }
    void release(const std::filesystem::path& item) {
        std::lock_guard guard(m_lock);
        m_held.erase(item.string());
        m_changed.notify_all();
    }
    void report(int done, int total, double fraction) { push(Report{done, total, fraction}); }
    void finish(std::optional<ItemResults> results = std::nullopt) { push(Finish{std::move(results)}); }

    int runs() const {
        std::lock_guard guard(m_lock);
        return m_runs;
    }
    int expansions() const {
        std::lock_guard guard(m_lock);
        return m_expansions;
    }
    // The running job's control, or how the last one ended (the control is gone with its job).
    bool lastRunWasCancelled() const {
        std::lock_guard guard(m_lock);
        return m_lastControl ? m_lastControl->isCancelled() : m_lastCancelled;
    }

private:
    // Called under the lock as run() returns.
    ItemResults ended(ItemResults results, const JobControl& control) {
        m_lastCancelled = control.isCancelled();
        m_lastControl = nullptr;
        return results;
    }

    // Each file done, or not started once the job is cancelled.
    static ItemResults stoppedResults(const Paths& files, const JobControl& control) {
        ItemResults results;
        for (const auto& file : files) {
            if (control.isCancelled()) results.push_back(ItemResult::skipped(file, "Stopped"));
            else results.emplace_back(file, Paths{}, ItemResult::Status::Done, std::nullopt, 0, 0);
        }
        return results;
    }

    void push(std::variant<Report, Finish> command) {
        std::lock_guard guard(m_lock);
        m_commands.push_back(std::move(command));
        m_changed.notify_all();
    }

    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::set<std::string> m_held;
    std::deque<std::variant<Report, Finish>> m_commands;
    int m_runs = 0;
    int m_expansions = 0;
    JobControl* m_lastControl = nullptr;
    bool m_lastCancelled = false;
    Paths m_lastFiles;
};

class FakeOptionsStore : public OptionsStore {
public:
    explicit FakeOptionsStore(ToolOptions stored = {}) : m_stored(std::move(stored)) {}
    ToolOptions load() override { return m_stored; }
    void save(const ToolOptions& options) override { saved.push_back(options); }
    std::vector<ToolOptions> saved;

private:
    ToolOptions m_stored;
};

class FakeClock : public Clock {
public:
    std::chrono::steady_clock::time_point now() override { return m_now; }
    QDateTime currentDateTime() override { return QDateTime(QDate(2026, 5, 4), QTime(10, 30)); }
    void callAfter(std::chrono::milliseconds delay, QObject* context, std::function<void()> action) override {
        m_pending.push_back({m_now + delay, QPointer<QObject>(context), std::move(action)});
    }
    // Moves time on and runs what fell due, in order.
    void advance(std::chrono::milliseconds step) {
        m_now += step;
        std::vector<Pending> due;
        std::erase_if(m_pending, [&](Pending& pending) {
            if (pending.when > m_now) return false;
            due.push_back(std::move(pending));
            return true;
        });
        for (auto& pending : due)
            if (pending.context) pending.action();
    }

private:
    struct Pending {
        std::chrono::steady_clock::time_point when;
        QPointer<QObject> context;
        std::function<void()> action;
    };
    std::chrono::steady_clock::time_point m_now{std::chrono::hours(1)};
    std::vector<Pending> m_pending;
};

class FakeNotifier : public Notifier {
public:
    void setControlHandler(ControlHandler handler) override { m_handler = std::move(handler); }
    void requestPermissionIfNeeded() override { ++permissionRequests; }
    void jobProgress(const Progress& progress) override { progressPosts.push_back(progress); }
    void jobFinished(const QUuid& id, const JobRecord& record) override { finished.emplace_back(id, record); }
    void press(const QUuid& job, Control control) {
        if (m_handler) m_handler(job, control);
    }

    int permissionRequests = 0;
    std::vector<Progress> progressPosts;
    std::vector<std::pair<QUuid, JobRecord>> finished;

private:
    ControlHandler m_handler;
};

class FakePasswordPrompt : public PasswordPrompt {
public:
    std::optional<std::string> ask() override {
        ++asked;
        return answer;
    }
    std::optional<std::string> answer;
    int asked = 0;
};

class FakeEditor : public EditorOpener {
public:
    void open(const Paths& pdfs) override { opened.push_back(pdfs); }
    std::vector<Paths> opened;
};

class FakeChooser : public FileChooser {
public:
    Paths choose(const Request& request) override {
        requests.push_back(request);
        return answer;
    }
    Paths answer;
    std::vector<Request> requests;
};

class FakeRevealer : public FileRevealer {
public:
    void reveal(const Paths& files) override { revealed.push_back(files); }
    std::vector<Paths> revealed;
};

class FakeSounds : public SoundPlayer {
public:
    void play(EventSound sound) override { played.push_back(sound); }
    std::vector<EventSound> played;
};

class FakeClipboard : public Clipboard {
public:
    bool setText(const QString& value) override {
        text = value;
        return true;
    }
    std::optional<QString> text;
};

// Builds services of fakes and keeps a handle on each for the test to inspect.
struct Fakes {
    ScriptedEngine* engine = nullptr;
    FakeOptionsStore* optionsStore = nullptr;
    FakeClock* clock = nullptr;
    FakeNotifier* notifier = nullptr;
    FakePasswordPrompt* passwordPrompt = nullptr;
    FakeEditor* editor = nullptr;
    FakeChooser* chooser = nullptr;
    FakeRevealer* revealer = nullptr;
    FakeSounds* sounds = nullptr;
    FakeClipboard* clipboard = nullptr;
    int looksApplied = 0;

    AppServices services(ToolOptions stored = {}) {
        AppServices services;
        services.engine = own(engine);
        services.optionsStore = std::make_unique<FakeOptionsStore>(std::move(stored));
        optionsStore = static_cast<FakeOptionsStore*>(services.optionsStore.get());
        services.clock = own(clock);
        services.notifier = own(notifier);
        services.passwordPrompt = own(passwordPrompt);
        services.editorOpener = own(editor);
        services.fileChooser = own(chooser);
        services.revealer = own(revealer);
        services.sounds = own(sounds);
        services.clipboard = own(clipboard);
        services.applyLook = [this](const ToolOptions&) { ++looksApplied; };
        return services;
    }

private:
    template <typename T>
    static std::unique_ptr<T> own(T*& handle) {
        auto owned = std::make_unique<T>();
        handle = owned.get();
        return owned;
    }
};

// A state over fakes, with its fakes at hand.
struct FakeState {
    Fakes fakes;
    std::unique_ptr<AppState> state;

    explicit FakeState(ToolOptions stored = {}) {
        ensureApplication();
        state = std::make_unique<AppState>(fakes.services(std::move(stored)));
    }
    ~FakeState() {
        // Let a job still waiting on the engine end, so the state can wait for its threads.
        if (state->isRunning()) fakes.engine->finish();
    }
    AppState* operator->() { return state.get(); }
};

}  // namespace quarrix::testing
