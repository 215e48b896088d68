// The way out once a quit is decided ("Stop and Quit", a session ending, SIGTERM): every job is
// stopped, the stopped job winds down (its partial outputs removed by the engine), and then the
// notifications it left behind reach the server, so that the user's last word on a background
// job is its outcome, never a progress notification with buttons for a process that is gone.
// Each wait has a bound; past it the program leaves anyway.
#pragma once

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

class QWidget;

namespace quarrix {

class Alert;
class AppState;

class QuitSequence : public QObject {
    Q_OBJECT

public:
    // How long a stopped job may take to wind down.
    static constexpr std::chrono::milliseconds jobDeadline{15000};
    // How long its last notifications may then take to reach a slow server.
    static constexpr std::chrono::milliseconds notificationDeadline{4000};
    static constexpr std::chrono::milliseconds pollInterval{200};

    // The question a quit asks while a job runs: "Stop Compress Video and quit?", what is kept and
    // what waiting jobs are cancelled; "Stop and Quit" (the default, index 0) or "Cancel".
    static std::unique_ptr<Alert> question(const AppState& state, QWidget* parent);

    // `leave` runs once, when everything is done or the bounds have passed.
    QuitSequence(AppState& state, std::function<void()> leave, QObject* parent = nullptr);

    // Starts the sequence; later calls do nothing.
    void start();
    bool isStarted() const { return m_started; }

private:
    using TimePoint = std::chrono::steady_clock::time_point;
    void waitForJob(TimePoint deadline);
    void waitForNotifications(TimePoint deadline);

    AppState& m_state;
    std::function<void()> m_leave;
    bool m_started = false;
};

}  // namespace quarrix
