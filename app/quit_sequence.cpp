/*
 * Winds the program down in steps on the event loop: cancel all jobs, wait for the running one,
 * wait for its notifications, then call leave. Each wait re-arms a short timer instead of
 * blocking, so the job's end and the server's replies can still be processed.
 */
#include "app/quit_sequence.h"

#include "app/app_state.h"
#include "app/app_texts.h"
#include "look/alert.h"

#include <QTimer>

namespace quarrix {

std::unique_ptr<Alert> QuitSequence::question(const AppState& state, QWidget* parent) {
    const auto& current = state.current();
    return std::make_unique<Alert>(AppTexts::quitQuestion(current ? std::optional<Tool>(current->tool) : std::nullopt),
                                   AppTexts::quitDetails(static_cast<int>(state.queue().size())),
                                   QStringList{AppTexts::stopAndQuitButton(), AppTexts::cancelButton()}, parent);
}

QuitSequence::QuitSequence(AppState& state, std::function<void()> leave, QObject* parent)
    : QObject(parent), m_state(state), m_leave(std::move(leave)) {}

void QuitSequence::start() {
    if (m_started) return;
    m_started = true;
    m_state.beginQuit();
    m_state.cancelAll();
    waitForJob(std::chrono::steady_clock::now() + jobDeadline);
}

// The deadline is a fixed point in time handed from poll to poll, so polling again does not extend
// the wait.
void QuitSequence::waitForJob(TimePoint deadline) {
    if (m_state.isRunning() && std::chrono::steady_clock::now() < deadline) {
        QTimer::singleShot(pollInterval, this, [this, deadline] { waitForJob(deadline); });
        return;
    }
    // The job's outcome was handed to the notifier as it ended; now it must get out.
    waitForNotifications(std::chrono::steady_clock::now() + notificationDeadline);
}

void QuitSequence::waitForNotifications(TimePoint deadline) {
    if (m_state.isNotifying() && std::chrono::steady_clock::now() < deadline) {
        QTimer::singleShot(pollInterval, this, [this, deadline] { waitForNotifications(deadline); });
        return;
    }
    m_state.finishNotifications();
    m_leave();
}

}  // namespace quarrix
