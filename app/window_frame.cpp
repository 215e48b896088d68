#include "app/window_frame.h"

#include "look/screen_fit.h"

#include <QEvent>
#include <QWidget>

namespace quarrix {

namespace {

void centre(QWidget* window, QSize size) {
    window->resize(size);
    const QRect available = ScreenFit::availableArea(window);
    if (available.isEmpty()) return;
    // The frame the window manager adds is not known before the first show; the client area's
    // centre is close enough and keeps the title bar on screen.
    // Room for a title bar too; the minimum size may still hold the window larger.
    window->resize(size.boundedTo(available.size() - QSize(0, 40)));
    const QSize fitted = window->size();
    window->move(available.center() - QPoint(fitted.width() / 2, fitted.height() / 2));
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
    ScreenFit::keepOnScreenWhenShown(window);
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
        case QEvent::Hide:
        case QEvent::Close: save(); break;
        default: break;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace quarrix
