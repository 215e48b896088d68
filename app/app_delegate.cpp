#include "app/app_delegate.h"

#include "platform/hotkey/hot_key.h"

#include <QWidget>

namespace quarrix {

AppDelegate::AppDelegate(QObject* parent) : QObject(parent) {}

AppDelegate::~AppDelegate() {
    delete m_window;
}

void AppDelegate::applicationDidFinishLaunching(const LaunchRequest& launch) {
    m_pauseHotKey = hotkey::HotKey::grab(hotkey::pauseKeysym, hotkey::pauseModifiers, [this] {
        // The grab's own thread: the pause itself belongs to the main thread.
        QMetaObject::invokeMethod(this, [] {}, Qt::QueuedConnection);
    });
    handleLaunch(launch);
}

void AppDelegate::handleLaunch(const LaunchRequest& request) {
    switch (request.kind) {
    case LaunchRequest::Kind::ShowWindow:
    case LaunchRequest::Kind::OpenFiles:
        showWindow();
        break;
    case LaunchRequest::Kind::ToolLink:
    case LaunchRequest::Kind::Service:
    case LaunchRequest::Kind::TogglePause:
        break;
    }
}

void AppDelegate::showWindow() {
    if (!m_window) {
        m_window = new QWidget;
        m_window->setWindowTitle("Quarrix");
        m_window->resize(1240, 840);
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

}  // namespace quarrix
