/*
 * Turns application signals and pointer polls into phase, hover and size changes on the model, and
 * shows, places and hides the panel to match. update() chooses between active, done and hidden
 * from the running flag, the queue and the option; trackMouse() runs on a timer that starts when
 * the panel is shown and stops when it is hidden. Delayed hides are not revoked at the clock: each
 * callback checks on arrival whether it still applies.
 */
#include "menubar/notch_controller.h"

#include "app/observe.h"
#include "menubar/notch_view.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace quarrix {

namespace {

constexpr qreal minimumBarHeight = 24;
constexpr std::chrono::milliseconds hideAfterFinish{2800};
constexpr std::chrono::milliseconds hideWhenNothingShown{400};
constexpr std::chrono::milliseconds retryHide{1000};
constexpr std::chrono::milliseconds orderOutDelay{500};
constexpr std::chrono::milliseconds leaveGrace{250};
constexpr int nearInterval = 1000 / 30;
constexpr int farInterval = 100;
constexpr qreal farDistance = 300;

}  // namespace

// The environment's clock and pointer are used without a check, so both must be set; screen may be
// empty or return nothing, which leaves the pill where it was.
NotchController::NotchController(AppState& state, std::function<void()> openWindow, Environment environment,
                                 QObject* parent)
    : QObject(parent), m_state(state), m_environment(std::move(environment)) {
    m_panel = new NotchView(m_model, state, std::move(openWindow));
    setAcceptsMouse(false);

    m_mouseTimer.setInterval(nearInterval);
    connect(&m_mouseTimer, &QTimer::timeout, this, &NotchController::trackMouse);

    connect(&state, &AppState::isRunningChanged, this, &NotchController::update);
    connect(&state, &AppState::queueChanged, this, &NotchController::update);
    // Only stores the front record; the switch to the done phase is left to update(), which uses
    // the record held when it runs.
    connect(&state, &AppState::historyChanged, this, [this](const JobRecords& history) {
        m_lastFinished = history.empty() ? std::nullopt : std::optional<JobRecord>(history.front());
    });
    bool lastShown = state.options().showNotchActivity;
    connect(&state, &AppState::optionsChanged, this, [this, lastShown](const ToolOptions& options) mutable {
        if (options.showNotchActivity == lastShown) return;
        lastShown = options.showNotchActivity;
        update();
    });
    if (auto* application = qGuiApp) {
        auto replace = [this] { place(); };
        connect(application, &QGuiApplication::primaryScreenChanged, this, replace);
        connect(application, &QGuiApplication::screenAdded, this, replace);
        connect(application, &QGuiApplication::screenRemoved, this, replace);
        if (QScreen* primary = QGuiApplication::primaryScreen())
            connect(primary, &QScreen::availableGeometryChanged, this, replace);
    }
    update();
}

NotchController::~NotchController() { delete m_panel; }

NotchController::Environment NotchController::desktopEnvironment(Clock& clock) {
    Environment environment;
    environment.clock = &clock;
    environment.screen = []() -> std::optional<NotchScreen> {
        QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen) return std::nullopt;
        return NotchScreen{screen->geometry(), screen->availableGeometry()};
    };
    environment.pointer = [] { return QCursor::pos(); };
    return environment;
}

QWidget* NotchController::panel() const { return m_panel; }

void NotchController::update() {
    if (!m_state.options().showNotchActivity) {
        hide();
        return;
    }
    if (!m_state.isRunning() && m_state.queue().empty()) {
        // Only a pill in the active phase moves on to done, so repeated idle signals neither
        // restart the finish display nor bring back a hidden pill.
        if (m_model.phase().kind != NotchPhase::Kind::Active) return;
        if (!m_lastFinished) {
            scheduleHide(hideWhenNothingShown);
            return;
        }
        // The record goes in before the phase, because each setter emits changed() and a listener
        // would otherwise see a done phase with an old or absent record.
        m_model.setFinished(m_lastFinished);
        m_model.setPhase(NotchPhase::done(m_lastFinished->id));
        scheduleHide(hideAfterFinish);
        return;
    }
    cancelHide();
    m_model.setFinished(std::nullopt);
    if (!m_panel->isVisible()) {
        place();
        m_model.setHovering(false);
        m_panel->show();
        m_panel->raise();
        m_mouseTimer.start();
    }
    m_model.setPhase(NotchPhase::active());
}

void NotchController::place() {
    const auto screen = m_environment.screen ? m_environment.screen() : std::nullopt;
    if (!screen) return;
    // With the screen's top at 0 and the available area starting at 32, the bar is 32 high and
    // m_top is 32; with no bar, the height is held at 24 and m_top is 0.
    const qreal bar = std::max<qreal>(screen->available.top() - screen->geometry.top(), minimumBarHeight);
    m_model.setNotchSize(0, bar);
    m_centerX = screen->geometry.left() + screen->geometry.width() / 2.0;
    // Below the top bar, whose centre holds the desktop's clock; at the screen's edge when the
    // bar is hidden.
    m_top = screen->available.top();
    m_panel->setTopCentre(QPointF(m_centerX, m_top));
    m_panel->update();
}

void NotchController::hide() {
    cancelHide();
    if (m_model.phase().isHidden() && !m_panel->isVisible()) return;
    m_model.setHovering(false);
    m_model.setPhase(NotchPhase::hidden());
    setAcceptsMouse(false);
    // The phase turns hidden at once but the window stays for another 500 ms; if work starts in
    // between, the phase is active again and this callback leaves the panel up.
    m_environment.clock->callAfter(orderOutDelay, this, [this] {
        if (!m_model.phase().isHidden()) return;
        m_panel->hide();
        m_mouseTimer.stop();
    });
}

void NotchController::scheduleHide(std::chrono::milliseconds delay) {
    // Each call takes a new number, so an earlier pending hide, or one overtaken by cancelHide(),
    // finds a mismatch and does nothing. A hovered pill is tried again every second until the
    // hover ends.
    const int generation = ++m_hideGeneration;
    m_environment.clock->callAfter(delay, this, [this, generation] {
        if (generation != m_hideGeneration) return;
        if (m_model.hovering()) scheduleHide(retryHide);
        else hide();
    });
}

QRectF NotchController::hitRect() const {
    const QSizeF size = m_model.hovering() ? m_model.expandedSize() : m_model.compactSize();
    const qreal margin = m_model.hovering() ? 14 : 4;
    // No margin is added above m_top. With a 32-high bar the compact area is 148 × 36 and the
    // expanded one 458 × 126; the larger area while hovered keeps the pill from flickering at its
    // compact edge.
    return {m_centerX - size.width() / 2 - margin, m_top, size.width() + 2 * margin, size.height() + margin};
}

void NotchController::trackMouse() {
    if (m_model.phase().isHidden()) return;
    if (!m_environment.screen || !m_environment.screen()) return;
    const QPoint pointer = m_environment.pointer();
    // Far from the pill the poll slows to 10 a second: even a quick hand needs more than a tenth
    // of a second to cross 300 points, so the pill still answers on arrival, and a long job
    // costs the resident program a third of the wake-ups.
    const QRectF near = hitRect().adjusted(-farDistance, 0, farDistance, farDistance);
    m_mouseTimer.setInterval(near.contains(pointer) || m_model.hovering() ? nearInterval : farInterval);
    if (hitRect().contains(pointer)) {
        m_leftAt.reset();
        if (!m_model.hovering()) m_model.setHovering(true);
        setAcceptsMouse(true);
        return;
    }
    if (m_model.hovering()) {
        const auto now = m_environment.clock->now();
        // Marks the first tick outside and collapses at the first one more than 250 ms later;
        // coming back sooner clears the mark, so a brief slip off the edge doesn't close the pill.
        if (!m_leftAt) m_leftAt = now;
        if (now - *m_leftAt > leaveGrace) {
            m_model.setHovering(false);
            m_leftAt.reset();
        }
    }
    setAcceptsMouse(m_model.hovering());
}

void NotchController::setAcceptsMouse(bool accepts) {
    // While the pill is compact, clicks on what lies beneath it pass through.
    m_panel->setAcceptsMouse(accepts);
}

}  // namespace quarrix
