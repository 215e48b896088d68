#include "look/screen_fit.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace quarrix::ScreenFit {

namespace {

// How long a shown window waits for the window manager's frame before it stops checking.
constexpr qint64 settlePatienceMilliseconds = 10'000;

// The window manager frames a window a moment after it is shown, later on a busy machine, and
// mostly tells it with a move: until then the frame's size is unknown, so the window is checked at
// each move or resize, and every little while, as a frame added where the window already is comes
// with no move. Once the frame is known and the window lies on screen with it, the window is the
// user's to move, also partly off the screen. A display without a window manager never frames it;
// the checks then end after a while.
class ShowFollower : public QObject {
public:
    explicit ShowFollower(QWidget* window) : QObject(window), m_window(window) {
        m_check.setSingleShot(true);
        m_check.setInterval(100);
        connect(&m_check, &QTimer::timeout, this, [this] { settle(); });
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Show:
            m_settling = true;
            m_since.start();
            QTimer::singleShot(0, this, [this] { settle(); });
            break;
        case QEvent::Move:
        case QEvent::Resize:
            if (m_settling) QTimer::singleShot(0, this, [this] { settle(); });
            break;
        default: break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void settle() {
        if (!m_settling || !m_window) return;
        bringOnScreen(m_window);
        const QWindow* handle = m_window->windowHandle();
        const bool isFramed = handle && !handle->frameMargins().isNull();
        if (isFramed || m_since.hasExpired(settlePatienceMilliseconds)) {
            m_settling = false;
            m_check.stop();
        } else {
            m_check.start();
        }
    }

    QPointer<QWidget> m_window;
    bool m_settling = false;  // shown, and the window manager's frame not yet seen
    QElapsedTimer m_since;
    QTimer m_check;
};

}  // namespace

QRect availableArea(const QWidget* window) {
    const QScreen* screen = window && window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// The frame is asked of the window the display knows: the widget's own idea of its frame is
// renewed only at a move or resize, and a window manager that frames a window where it already is
// (static gravity, as Qt asks) sends neither.
QSize frameExtra(const QWidget* window) {
    if (const QWindow* handle = window->windowHandle(); handle && window->isVisible()) {
        const QMargins margins = handle->frameMargins();
        if (margins.top() > 0) return {margins.left() + margins.right(), margins.top() + margins.bottom()};
    }
    return {8, 40};
}

QSize room(const QWidget* window) { return availableArea(window).size() - frameExtra(window); }

QSize fitted(QSize designed, const QWidget* window) {
    if (availableArea(window).isEmpty()) return designed;
    return designed.boundedTo(room(window)).expandedTo(leastSize);
}

QPoint clampedPlace(QPoint topLeft, QSize outer, const QRect& area) {
    const int x = std::clamp(topLeft.x(), area.left(), std::max(area.left(), area.right() + 1 - outer.width()));
    const int y = std::clamp(topLeft.y(), area.top(), std::max(area.top(), area.bottom() + 1 - outer.height()));
    return {x, y};
}

void bringOnScreen(QWidget* window) {
    QWindow* handle = window->windowHandle();
    if (!handle || !window->isVisible() || window->isMaximized() || window->isFullScreen()) return;
    const QRect available = availableArea(window);
    const QRect frame = handle->frameGeometry();  // see frameExtra
    if (available.isEmpty() || available.contains(frame)) return;
    const QSize extra = frame.size() - window->size();
    const QSize size = window->size().boundedTo(available.size() - extra).expandedTo(window->minimumSize());
    if (size != window->size()) window->resize(size);
    const QPoint place = clampedPlace(frame.topLeft(), size + extra, available);
    if (place != frame.topLeft()) handle->setFramePosition(place);
}

void keepOnScreenWhenShown(QWidget* window) { new ShowFollower(window); }

}  // namespace quarrix::ScreenFit
