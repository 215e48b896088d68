#include "app/window_frame.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace quarrix {

namespace {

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
void bringOnScreen(QWidget* window) {
    const QScreen* screen = window->screen();
    if (!screen || !window->isVisible() || window->isMaximized() || window->isFullScreen()) return;
    const QRect available = screen->availableGeometry();
    const QRect frame = window->frameGeometry();
    if (available.contains(frame)) return;
    const QSize extra = frame.size() - window->size();
    const QSize size = window->size().boundedTo(available.size() - extra).expandedTo(window->minimumSize());
    if (size != window->size()) window->resize(size);
    const QSize outer = size + extra;
    const int x = std::clamp(frame.x(), available.left(), std::max(available.left(), available.right() + 1 - outer.width()));
    const int y = std::clamp(frame.y(), available.top(), std::max(available.top(), available.bottom() + 1 - outer.height()));
    if (QPoint(x, y) != frame.topLeft()) window->move(x, y);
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
            break;
        case QEvent::Show:
            // Now and once the window manager has put its frame around it.
            for (int delay : {0, 300})
                QTimer::singleShot(delay, this, [window = m_window] {
                    if (window) bringOnScreen(window);
                });
            break;
        case QEvent::Hide:
        case QEvent::Close: save(); break;
        default: break;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace quarrix
