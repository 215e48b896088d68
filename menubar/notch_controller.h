// Decides when the activity pill is on screen: it appears while a job runs or waits, shows the
// finished job for a moment, expands while the pointer rests on it, and hides when the work is
// over or the option is turned off. It places the pill just below the top bar of the primary
// screen (Linux screens have no camera notch to grow out of), polls the pointer 30 times a
// second while the pill is on screen, and only watches the application state: pause and stop
// are sent by the view.
#pragma once

#include "app/app_services.h"
#include "app/app_state.h"
#include "menubar/notch_model.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTimer>

#include <functional>
#include <optional>

namespace quarrix {

class NotchView;

// The screen the pill hangs from: its whole area and the part left by the desktop's bars.
struct NotchScreen {
    QRect geometry;
    QRect available;
};

class NotchController : public QObject {
    Q_OBJECT

public:
    // Where the controller reads the world; the defaults are the primary screen and the cursor.
    struct Environment {
        Clock* clock = nullptr;
        std::function<std::optional<NotchScreen>()> screen;
        std::function<QPoint()> pointer;
    };

    NotchController(AppState& state, std::function<void()> openWindow, Environment environment,
                    QObject* parent = nullptr);
    ~NotchController() override;

    // The real screen, pointer and timers.
    static Environment desktopEnvironment(Clock& clock);

    NotchModel& model() { return m_model; }
    QWidget* panel() const;
    bool isTracking() const { return m_mouseTimer.isActive(); }
    // Where the pointer counts as on the pill, in global coordinates.
    QRectF hitRect() const;
    // One tick of the pointer poll.
    void trackMouse();
    // Measures the screen and moves the panel to its top centre.
    void place();

private:
    void update();
    void hide();
    void scheduleHide(std::chrono::milliseconds delay);
    void cancelHide() { ++m_hideGeneration; }
    void setAcceptsMouse(bool accepts);

    AppState& m_state;
    Environment m_environment;
    NotchModel m_model;
    QPointer<NotchView> m_panel;
    QTimer m_mouseTimer;
    int m_hideGeneration = 0;
    std::optional<std::chrono::steady_clock::time_point> m_leftAt;
    std::optional<JobRecord> m_lastFinished;
    qreal m_centerX = 0;
    qreal m_top = 0;  // the pill's top edge: the bottom of the top bar
};

}  // namespace quarrix
