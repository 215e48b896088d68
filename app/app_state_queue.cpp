// The job queue of the application state: requests become jobs, one job runs at a time, progress
// comes back from the engine's threads, and a finished job leaves its summary, record, sound or
// notification, clipboard text and revealed outputs behind before the next one starts.
#include "app/app_state.h"

#include "app/app_texts.h"
#include "platform/memory/freed_memory.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace quarrix {

// Requests --------------------------------------------------------------------------------------

void AppState::run() {
    const Tool tool = m_selectedTool;
    if (opensEditor(tool)) {
        m_services.editorOpener->open(m_services.engine->files(tool, m_expanded));
        return;
    }
    ToolOptions options = m_options;
    if (tool == Tool::ProtectPDF && !options.pdfPassword) {
        options.pdfPassword = m_services.passwordPrompt->ask();
        if (!options.pdfPassword) return;
    }
    enqueue(Job(tool, m_inputs, std::move(options), JobOrigin::Window));
}

void AppState::runFromFinder(Tool tool, const Paths& items, const std::optional<std::string>& setting) {
    if (opensEditor(tool)) {
        m_services.editorOpener->open(m_services.engine->files(tool, m_services.engine->expand(items, Subfolders::Skip)));
        return;
    }
    ToolOptions options = m_options;
    if (setting) applyRequestSetting(options, tool, *setting);
    if (tool == Tool::ProtectPDF) {
        // A request from outside always asks: it must not silently reuse a password typed for
        // another job.
        options.pdfPassword = m_services.passwordPrompt->ask();
        if (!options.pdfPassword) return;
    }
    m_services.notifier->requestPermissionIfNeeded();
    enqueue(Job(tool, items, std::move(options), JobOrigin::Outside));
}

// Control ---------------------------------------------------------------------------------------

void AppState::pause() {
    if (m_control) m_control->pause();
    publish(m_isPaused, m_control != nullptr, &AppState::isPausedChanged);
    if (m_current)
        publish(m_status, AppTexts::pausedProgress(m_current->tool, m_currentDone, m_currentTotal),
                &AppState::statusChanged);
    updateProgressNotification();
}

void AppState::resume() {
    if (m_control) m_control->resume();
    publish(m_isPaused, false, &AppState::isPausedChanged);
    if (m_current)
        publish(m_status, AppTexts::progress(m_current->tool, m_currentDone, m_currentTotal), &AppState::statusChanged);
    updateProgressNotification();
}

void AppState::togglePause() {
    if (!m_isRunning) return;
    if (m_isPaused) resume();
    else pause();
}

void AppState::stop() {
    if (m_control) m_control->cancel();
    publish(m_isPaused, false, &AppState::isPausedChanged);
    publish(m_status, AppTexts::stopping(), &AppState::statusChanged);
}

void AppState::cancelAll() {
    const int waiting = static_cast<int>(m_queue.size());
    publish(m_queue, {}, &AppState::queueChanged);
    if (m_control) m_control->cancel();
    publish(m_isPaused, false, &AppState::isPausedChanged);
    publish(m_status, AppTexts::stoppingAndCancelled(waiting), &AppState::statusChanged);
}

void AppState::cancelQueued(const QUuid& job) {
    Jobs queue = m_queue;
    std::erase_if(queue, [&](const Job& waiting) { return waiting.id == job; });
    publish(m_queue, std::move(queue), &AppState::queueChanged);
    updateProgressNotification();
}

void AppState::handleControl(const QUuid& job, Notifier::Control control) {
    // Buttons of an older notification must not reach the job that runs now.
    if (!m_current || m_current->id != job) return;
    switch (control) {
    case Notifier::Control::Pause: pause(); break;
    case Notifier::Control::Resume: resume(); break;
    case Notifier::Control::Stop: stop(); break;
    case Notifier::Control::CancelAll: cancelAll(); break;
    }
}

void AppState::beginQuit() { m_isQuitting = true; }

// The queue -------------------------------------------------------------------------------------

void AppState::enqueue(Job job) {
    Jobs queue = m_queue;
    queue.push_back(std::move(job));
    publish(m_queue, std::move(queue), &AppState::queueChanged);
    if (m_current) updateProgressNotification();
    else startNext();
}

void AppState::startNext() {
    if (m_queue.empty() || m_current || m_isQuitting) return;
    Jobs queue = m_queue;
    Job job = std::move(queue.front());
    queue.erase(queue.begin());
    publish(m_queue, std::move(queue), &AppState::queueChanged);

    auto control = std::make_shared<JobControl>();
    m_control = control;
    // A fresh job owes no notification yet: a pause or a new request during its collection must
    // not refresh a notification the previous job left behind.
    m_progressNotified = false;
    m_lastQuarter = 0;

    const Tool tool = job.tool;
    m_statusJob = job;
    publish(m_current, OptionalJob(job), &AppState::currentChanged);
    publish(m_currentDone, 0, &AppState::currentDoneChanged);
    publish(m_currentTotal, 0, &AppState::currentTotalChanged);
    // Progress starts over before the job counts as running, so it never goes back while one runs.
    publish(m_progress, 0.0, &AppState::progressChanged);
    publish(m_isRunning, true, &AppState::isRunningChanged);
    publish(m_isPaused, false, &AppState::isPausedChanged);
    publish(m_status, AppTexts::lookingFor(tool), &AppState::statusChanged);
    if (!job.background) {
        m_resultsInputs = job.inputs;
        publish(m_results, {}, &AppState::resultsChanged);
        publish(m_resultsTool, OptionalTool(tool), &AppState::resultsToolChanged);
    }

    JobEngine* engine = m_services.engine.get();
    const Subfolders subfolders = job.options.includeSubfolders ? Subfolders::Include : Subfolders::Skip;
    m_backgroundPool.start([this, engine, id = job.id, tool, inputs = job.inputs, subfolders] {
        Paths files = engine->files(tool, engine->expand(inputs, subfolders));
        post([this, id, files = std::move(files)]() mutable { collected(id, std::move(files)); });
    });
}

void AppState::collected(const QUuid& jobId, Paths files) {
    if (!m_current || m_current->id != jobId) return;
    const Job job = *m_current;
    std::shared_ptr<JobControl> control = m_control;
    // The elapsed time counts the work, not the search for files.
    m_jobStart = m_services.clock->now();
    if (files.empty()) {
        const double elapsed = std::chrono::duration<double>(m_services.clock->now() - m_jobStart).count();
        finish(job, {}, control->isCancelled(), elapsed);
        return;
    }
    publish(m_currentTotal, static_cast<int>(files.size()), &AppState::currentTotalChanged);
    // A pause or stop that came while the files were collected keeps its status line.
    if (m_isPaused)
        publish(m_status, AppTexts::pausedProgress(job.tool, 0, m_currentTotal), &AppState::statusChanged);
    else if (!control->isCancelled())
        publish(m_status, AppTexts::progress(job.tool, 0, m_currentTotal), &AppState::statusChanged);
    scheduleProgressNotification(job);

    JobEngine* engine = m_services.engine.get();
    m_jobPool.start([this, engine, job, control, files = std::move(files)] {
        const QUuid id = job.id;
        ItemResults results = engine->run(job.tool, files, job.inputs, job.options, *control,
                                          [this, id](int done, int total, double fraction) {
                                              post([this, id, done, total, fraction] {
                                                  reportProgress(id, done, total, fraction);
                                              });
                                          });
        post([this, job, control, results = std::move(results)]() mutable {
            const double elapsed = std::chrono::duration<double>(m_services.clock->now() - m_jobStart).count();
            finish(job, std::move(results), control->isCancelled(), elapsed);
        });
    });
}

void AppState::reportProgress(const QUuid& jobId, int done, int total, double fraction) {
    // A late report of a job that already ended.
    if (!m_current || m_current->id != jobId) return;
    // Reports can overtake one another on their way here; neither value ever goes back.
    publish(m_currentDone, std::max(m_currentDone, done), &AppState::currentDoneChanged);
    if (!std::isnan(fraction)) publish(m_progress, std::max(m_progress, std::min(fraction, 1.0)), &AppState::progressChanged);
    // While paused the status keeps saying so, and while stopping it keeps saying that: files
    // cut short still report on their way out.
    if (!m_isPaused && !isStopping())
        publish(m_status, AppTexts::progress(m_current->tool, m_currentDone, total), &AppState::statusChanged);
    const int quarter = static_cast<int>(m_progress * 4);
    if (quarter <= 3 && quarter > m_lastQuarter) {
        m_lastQuarter = quarter;
        updateProgressNotification();
    }
}

void AppState::scheduleProgressNotification(const Job& job) {
    m_progressNotified = false;
    m_lastQuarter = 0;
    if (!job.background) return;
    QPointer<AppState> self(this);
    m_services.clock->callAfter(firstNotificationDelay, this, [self, id = job.id] {
        if (!self || !self->m_current || self->m_current->id != id || self->m_currentTotal < 1 || self->isStopping()) return;
        self->m_progressNotified = true;
        self->m_services.notifier->jobProgress({id, self->m_current->tool, self->m_current->inputSummary(),
                                                self->m_currentDone, self->m_currentTotal, self->m_progress,
                                                self->m_isPaused, static_cast<int>(self->m_queue.size()), false});
    });
}

bool AppState::isStopping() const { return m_control && m_control->isCancelled(); }

void AppState::updateProgressNotification() {
    // Once stopped, the next word is the outcome: files cut short still report on their way out,
    // and a percentage posted now would arrive just before "Stopped" and contradict it.
    if (!m_progressNotified || !m_current || isStopping()) return;
    m_services.notifier->jobProgress({m_current->id, m_current->tool, m_current->inputSummary(), m_currentDone,
                                      m_currentTotal, m_progress, m_isPaused, static_cast<int>(m_queue.size()), true});
}

bool AppState::copyExtractedText(const ItemResults& results) {
    const std::optional<QString> text = extractedText(results);
    return text && m_services.clipboard->setText(*text);
}

void AppState::finish(const Job& job, ItemResults results, bool stopped, double elapsedSeconds) {
    QString summary = results.empty() ? AppTexts::noneFound(job.tool, job.inputSummary())
                                      : summaryLine(results, job.tool, elapsedSeconds);
    if (job.tool == Tool::ExtractText && copyExtractedText(results)) summary += AppTexts::textCopied();

    Paths outputs;
    for (const auto& result : results) outputs.insert(outputs.end(), result.outputs.begin(), result.outputs.end());
    const JobOutcome outcome = outcomeOf(results, stopped);

    JobRecord record{QUuid::createUuid(), job.tool,          job.inputSummary(), summary, outputs,
                     outcome.hadFailures, outcome.wasStopped, m_services.clock->currentDateTime()};
    JobRecords history = m_history;
    history.insert(history.begin(), record);
    if (history.size() > historyLimit) history.resize(historyLimit);
    publish(m_history, std::move(history), &AppState::historyChanged);

    if (job.background) {
        m_services.notifier->jobFinished(job.id, record);
    } else {
        publish(m_results, std::move(results), &AppState::resultsChanged);
        // A stop is the user's own doing and gets no sound; the chime tells of finished work.
        if (!outcome.wasStopped) m_services.sounds->play(outcome.hadFailures ? EventSound::Warning : EventSound::Complete);
    }
    if (job.reveal && !outputs.empty()) {
        if (outputs.size() > revealLimit) outputs.resize(revealLimit);
        m_services.revealer->reveal(outputs);
    }

    publish(m_status, summary, &AppState::statusChanged);
    publish(m_progress, 1.0, &AppState::progressChanged);
    publish(m_isRunning, false, &AppState::isRunningChanged);
    publish(m_isPaused, false, &AppState::isPausedChanged);
    publish(m_current, OptionalJob(), &AppState::currentChanged);
    m_control.reset();
    startNext();
    // The queue has gone idle: what the job's decoders freed goes back to the system now, not
    // whenever the heap happens to shrink.
    if (!m_current) memory::returnFreedMemory();
}

}  // namespace quarrix
