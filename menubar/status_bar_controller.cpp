#include "menubar/status_bar_controller.h"

#include "look/icons.h"
#include "platform/desktop/system_appearance.h"
#include "look/theme.h"
#include "menubar/status_panel.h"

#include <QGuiApplication>
#include <QCursor>
#include <QPainter>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>

namespace quarrix {

namespace {

constexpr std::chrono::milliseconds finishedFlash{4000};


}  // namespace

StatusBarController::StatusBarController(AppState& state, Clock& clock, Actions actions, QObject* parent)
    : QObject(parent), m_state(state), m_clock(clock), m_chooseFiles(std::move(actions.chooseFiles)) {
    QPointer<StatusBarController> self(this);
    m_model.quit = std::move(actions.quit);
    m_model.openWindow = [self, openWindow = std::move(actions.openWindow)] {
        if (self) self->closePanel();
        openWindow();
    };
    m_model.openSettings = [self, openSettings = std::move(actions.openSettings)] {
        if (self) self->closePanel();
        openSettings();
    };
    m_model.run = [self](Tool tool, std::optional<Paths> files) {
        if (self) self->run(tool, std::move(files));
    };

    // Several changes of one moment (progress, running, paused, queue) make one refresh, on the
    // next turn of the event loop, as the first values do.
    auto queueRefresh = [this] {
        if (m_refreshQueued) return;
        m_refreshQueued = true;
        QMetaObject::invokeMethod(this, [this] {
            m_refreshQueued = false;
            refresh();
        }, Qt::QueuedConnection);
    };
    connect(&state, &AppState::progressChanged, this, queueRefresh);
    connect(&state, &AppState::isRunningChanged, this, queueRefresh);
    connect(&state, &AppState::isPausedChanged, this, queueRefresh);
    connect(&state, &AppState::queueChanged, this, queueRefresh);
    connect(&state, &AppState::statusChanged, this, queueRefresh);
    connect(&state, &AppState::historyChanged, this, &StatusBarController::flashDone);
    connect(&SystemAppearance::shared(), &SystemAppearance::prefersDarkChanged, this, queueRefresh);
    bool lastShown = state.options().showMenuBarIconWhenIdle;
    connect(&state, &AppState::optionsChanged, this, [queueRefresh, lastShown](const ToolOptions& options) mutable {
        if (options.showMenuBarIconWhenIdle == lastShown) return;
        lastShown = options.showMenuBarIconWhenIdle;
        queueRefresh();
    });
    queueRefresh();
}

StatusBarController::~StatusBarController() {
    delete m_panel;
    delete m_item;
}

void StatusBarController::refresh() {
    StatusItemState now;
    now.progress = m_state.progress();
    now.isRunning = m_state.isRunning();
    now.isPaused = m_state.isPaused();
    now.queueEmpty = m_state.queue().empty();
    now.justFinished = m_justFinished;
    now.showWhenIdle = m_state.options().showMenuBarIconWhenIdle;
    now.increasedContrast = SystemAppearance::shared().increasedContrast();
    now.darkPanel = panelIsDark(SystemAppearance::shared().prefersDark(), qEnvironmentVariable("XDG_CURRENT_DESKTOP"));
    now.status = m_state.status();
    m_look = statusItemLook(now);

    if (!m_look.visible) {
        delete m_item;
        m_item = nullptr;
        closePanel();
        return;
    }
    if (!m_item) {
        m_item = new QSystemTrayIcon(this);
        connect(m_item, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) togglePanel();
        });
    }
    // Drawing the icon and handing it to the tray host is the costly part: only a visible change
    // (symbol, colour, whole percent) does it.
    const auto drawn = std::tuple(m_look.symbol, m_look.green, m_look.title, m_look.percent, m_look.lightInk);
    if (!m_item->isVisible() || drawn != m_drawn) {
        m_item->setIcon(icon(m_look, now.progress));
        m_drawn = drawn;
    }
    // A tray item has no spoken label of its own: the tooltip carries it while a job runs.
    const QString toolTip =
        now.isRunning ? m_look.accessibleLabel + QStringLiteral("\n") + m_look.toolTip : m_look.toolTip;
    if (m_item->toolTip() != toolTip) m_item->setToolTip(toolTip);
    if (!m_item->isVisible()) m_item->show();
}

void StatusBarController::flashDone() {
    m_justFinished = true;
    refresh();
    // Earlier flashes are not cancelled: the first one to end clears the mark.
    m_clock.callAfter(finishedFlash, this, [this] {
        m_justFinished = false;
        refresh();
    });
}

QIcon StatusBarController::icon(const StatusItemLook& look, double progress) {
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor plain = look.lightInk ? QColor(0xe8, 0xe8, 0xec) : QColor(0x24, 0x24, 0x2a);
        const QColor ink = look.green ? Theme::statusGreen() : plain;
        const QRectF box(0, 0, size, size);
        const bool ring = !look.title.isEmpty();
        if (ring) {
            // The percentage as a ring around the symbol: a tray item has no room for text.
            const qreal line = std::max(1.5, size / 10.0);
            const QRectF circle = box.adjusted(line / 2, line / 2, -line / 2, -line / 2);
            painter.setPen(QPen(withAlpha(ink, 0.3), line));
            painter.drawEllipse(circle);
            painter.setPen(QPen(ink, line, Qt::SolidLine, Qt::RoundCap));
            painter.drawArc(circle, 90 * 16, -int(std::lround(std::clamp(progress, 0.0, 1.0) * 360 * 16)));
        }
        const qreal inset = ring ? size * 0.2 : 0;
        Icons::paint(painter, box.adjusted(inset, inset, -inset, -inset), look.symbol, ink,
                     (size - 2 * inset) * 0.95);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

void StatusBarController::togglePanel() {
    if (m_panel && m_panel->isVisible()) {
        closePanel();
        return;
    }
    if (!m_panel) m_panel = new StatusPanel(m_model, m_state);
    m_panel->adjustSize();
    // Under the item where the tray reports its place, else at the pointer; kept on the screen.
    QRect anchor = m_item ? m_item->geometry() : QRect();
    if (!anchor.isValid()) anchor = QRect(QCursor::pos(), QSize(1, 1));
    QScreen* screen = QGuiApplication::screenAt(anchor.center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    QPoint place(anchor.center().x() - m_panel->width() / 2, anchor.bottom() + 6);
    if (screen) {
        const QRect area = screen->availableGeometry();
        if (place.y() + m_panel->height() > area.bottom()) place.setY(anchor.top() - 6 - m_panel->height());
        place.setX(std::clamp(place.x(), area.left() + 8, std::max(area.left() + 8, area.right() - 8 - m_panel->width())));
        place.setY(std::clamp(place.y(), area.top() + 8, std::max(area.top() + 8, area.bottom() - 8 - m_panel->height())));
    }
    m_panel->move(place);
    m_panel->show();
    m_panel->raise();
    m_panel->activateWindow();
    m_model.raiseOpenCount();
}

StatusPanel* StatusBarController::panel() const { return m_panel; }

void StatusBarController::closePanel() {
    if (m_panel) m_panel->hide();
}

FileChooser::Request StatusBarController::chooseRequest(Tool tool) {
    FileChooser::Request request;
    // The editor opens one PDF; every other tool takes files and folders, as the window does.
    request.pick = opensEditor(tool) ? FileChooser::Pick::Files : FileChooser::Pick::FilesOrFolders;
    request.allowsMultiple = !opensEditor(tool);
    request.acceptText = opensEditor(tool) ? QStringLiteral("Open") : QStringLiteral("Run");
    request.kind = inputKind(tool);
    request.message = opensEditor(tool)
                          ? QStringLiteral("Choose a PDF to edit")
                          : QStringLiteral("Choose %1 or folders for %2")
                                .arg(QString::fromUtf8(pluralName(inputKind(tool))), QString::fromUtf8(title(tool)));
    return request;
}

void StatusBarController::run(Tool tool, std::optional<Paths> files) {
    closePanel();
    if (files) {
        m_state.runFromFinder(tool, *files, std::nullopt);
        return;
    }
    const Paths chosen = m_chooseFiles ? m_chooseFiles(chooseRequest(tool)) : Paths{};
    if (!chosen.empty()) m_state.runFromFinder(tool, chosen, std::nullopt);
}

}  // namespace quarrix
