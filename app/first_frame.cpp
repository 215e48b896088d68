#include "app/first_frame.h"

#include "platform/desktop/native_window.h"

#include <QColor>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace quarrix {

namespace {

// Longest wait for a window the display never exposes.
constexpr int patienceMilliseconds = 2000;

// Watches a window for its first exposure. The exposure is seen before the window handles it,
// that is before it paints and hands the frame to the display, so `then` is posted behind it.
class FirstFrameWatch : public QObject {
public:
    enum class Wait { AtMostPatience, AsLongAsTheWindowLives };

    FirstFrameWatch(QWindow* window, QObject* context, std::function<void()> then, Wait wait = Wait::AtMostPatience)
        : QObject(window), m_window(window), m_context(context), m_then(std::move(then)) {
        window->installEventFilter(this);
        if (wait == Wait::AtMostPatience) QTimer::singleShot(patienceMilliseconds, this, [this] { finish(); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_window && event->type() == QEvent::Expose && m_window->isExposed()) finish();
        return false;
    }

private:
    void finish() {
        if (m_finished) return;
        m_finished = true;
        m_window->removeEventFilter(this);
        if (m_context) QTimer::singleShot(0, m_context, std::move(m_then));
        deleteLater();
    }

    QWindow* m_window;
    QPointer<QObject> m_context;
    std::function<void()> m_then;
    bool m_finished = false;
};

}  // namespace

void afterFirstFrame(QWidget* widget, QObject* context, std::function<void()> then) {
    QWindow* window = widget && widget->window()->isVisible() ? widget->window()->windowHandle() : nullptr;
    if (!window || window->isExposed()) {
        QTimer::singleShot(0, context, std::move(then));
        return;
    }
    new FirstFrameWatch(window, context, std::move(then));
}

void fillUntilFirstFrame(QWidget* widget, const QColor& color) {
    if (!widget) return;
    QWidget* top = widget->window();
    top->winId();  // the colour is set on the window the display knows, before it is mapped
    QWindow* window = top->windowHandle();
    if (!window) return;
    NativeWindow::setBackgroundColor(window, color);
    // However long the first frame takes: dropping the colour early would show the black again.
    new FirstFrameWatch(
        window, window, [window] { NativeWindow::setBackgroundColor(window, std::nullopt); },
        FirstFrameWatch::Wait::AsLongAsTheWindowLives);
}

}  // namespace quarrix
