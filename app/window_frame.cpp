#include "app/window_frame.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace quarrix {

namespace {

// How long a shown window waits for the window manager's frame before it stops checking.
constexpr qint64 settlePatienceMilliseconds = 10'000;

void centre(QWidget* window, QSize size) {
    window->resize(size);
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect available = screen->availableGeometry();
    // The frame the window manager adds is not known before the first show; the client area's
    // centre is close enough and keeps the title bar on screen.
    // Room for a title bar too; the minimum size may still hold the window larger.
    window->resize(size.boundedTo(available.size() - QSize(0, 40)));
    const QSize fitted = window->size();
    window->move(available.center() - QPoint(fitted.width() / 2, fitted.height() / 2));
}

// Moves and if need be shrinks a shown window so that its whole frame lies on its screen: a
// frame saved on a larger screen, or at a smaller scale, must not leave the title bar out of reach.
// The frame is asked of the window the display knows: the widget's own idea of its frame is
// renewed only at a move or resize, and a window manager that frames a window where it already
// is (static gravity, as Qt asks) sends neither.
void bringOnScreen(QWidget* window) {
    const QScreen* screen = window->screen();
    QWindow* handle = window->windowHandle();
    if (!screen || !handle || !window->isVisible() || window->isMaximized() || window->isFullScreen()) return;
    const QRect available = screen->availableGeometry();
    const QRect frame = handle->frameGeometry();
    if (available.contains(frame)) return;
    const QSize extra = frame.size() - window->size();
    const QSize size = window->size().boundedTo(available.size() - extra).expandedTo(window->minimumSize());
    if (size != window->size()) window->resize(size);
    const QSize outer = size + extra;
    const int x = std::clamp(frame.x(), available.left(), std::max(available.left(), available.right() + 1 - outer.width()));
    const int y = std::clamp(frame.y(), available.top(), std::max(available.top(), available.bottom() + 1 - outer.height()));
    if (QPoint(x, y) != frame.topLeft()) handle->setFramePosition({x, y});
}

}  // namespace

WindowFrameAutosave::WindowFrameAutosave(QWidget* window, QString name, QSize defaultSize, Defaults settings)
    : QObject(window), m_window(window), m_name(std::move(name)), m_settings(std::move(settings)) {
    bool restored = false;
    if (const auto saved = m_settings.value(m_name.toStdString()); saved && saved->is_string()) {
        const QByteArray geometry = QByteArray::fromBase64(QByteArray::fromStdString(saved->get<std::string>()));
        restored = !geometry.isEmpty() && window->restoreGeometry(geometry);
    }
    if (!restored) centre(window, defaultSize);
    m_saveSoon.setSingleShot(true);
    m_saveSoon.setInterval(400);
    connect(&m_saveSoon, &QTimer::timeout, this, &WindowFrameAutosave::save);
    m_settleCheck.setSingleShot(true);
    m_settleCheck.setInterval(100);
    connect(&m_settleCheck, &QTimer::timeout, this, &WindowFrameAutosave::settle);
    window->installEventFilter(this);
}

WindowFrameAutosave::~WindowFrameAutosave() {
    if (m_saveSoon.isActive()) save();
}

void WindowFrameAutosave::save() {
    m_saveSoon.stop();
    if (!m_window) return;
    const QByteArray geometry = m_window->saveGeometry().toBase64();
    m_settings.setValue(m_name.toStdString(), geometry.toStdString());
}

bool WindowFrameAutosave::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            if (m_window->isVisible()) m_saveSoon.start();
            if (m_settling) QTimer::singleShot(0, this, &WindowFrameAutosave::settle);
            break;
        case QEvent::Show:
            m_settling = true;
            m_settleUntil.start();
            QTimer::singleShot(0, this, &WindowFrameAutosave::settle);
            break;
        case QEvent::Hide:
        case QEvent::Close: save(); break;
        default: break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void WindowFrameAutosave::settle() {
    if (!m_settling || !m_window) return;
    bringOnScreen(m_window);
    // The window manager frames a window a moment after it is shown, later on a busy machine, and
    // mostly tells it with a move: until then the frame's size is unknown and the window is
    // checked at each move or resize, and every little while. Once the frame is known and the
    // window lies on screen with it, the window is the user's to move, also partly off the
    // screen. A display without a window manager never frames it; the check then ends after a
    // while.
    const QWindow* handle = m_window->windowHandle();
    const bool isFramed = handle && !handle->frameMargins().isNull();
    if (isFramed || m_settleUntil.hasExpired(settlePatienceMilliseconds)) {
        m_settling = false;
        m_settleCheck.stop();
    } else {
        // A frame added where the window already is comes with no move: look again shortly.
        m_settleCheck.start();
    }
}

}  // namespace quarrix
