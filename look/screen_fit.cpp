#include "look/screen_fit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace quarrix::ScreenFit {

namespace {

class ShowFollower : public QObject {
public:
    explicit ShowFollower(QWidget* window) : QObject(window) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            for (int delay : {0, 300})
                QTimer::singleShot(delay, this, [window = QPointer(static_cast<QWidget*>(watched))] {
                    if (window) bringOnScreen(window);
                });
        }
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

QRect availableArea(const QWidget* window) {
    const QScreen* screen = window && window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QSize frameExtra(const QWidget* window) {
    const QSize extra = window->frameGeometry().size() - window->size();
    if (window->isVisible() && extra.height() > 0) return extra;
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
    if (!window->isVisible() || window->isMaximized() || window->isFullScreen()) return;
    const QRect available = availableArea(window);
    const QRect frame = window->frameGeometry();
    if (available.isEmpty() || available.contains(frame)) return;
    const QSize extra = frame.size() - window->size();
    const QSize size = window->size().boundedTo(available.size() - extra).expandedTo(window->minimumSize());
    if (size != window->size()) window->resize(size);
    const QPoint place = clampedPlace(frame.topLeft(), size + extra, available);
    if (place != frame.topLeft()) window->move(place);
}

void keepOnScreenWhenShown(QWidget* window) { new ShowFollower(window); }

}  // namespace quarrix::ScreenFit
