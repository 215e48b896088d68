// The desktop application's delegate: created once by the program entry, it owns the
// controllers that live for the whole run (services provider, main window, tray item, notch
// panel, pause hot key) and routes every request that reaches the program — its own start and
// the starts handed over by later ones.
#pragma once

#include "app/launch_request.h"

#include <QObject>
#include <QPointer>

#include <memory>

class QWidget;

namespace quarrix {

namespace hotkey {
class HotKey;
}

class AppDelegate : public QObject {
    Q_OBJECT

public:
    explicit AppDelegate(QObject* parent = nullptr);
    ~AppDelegate() override;

    // Called once the event loop runs, with the request of the start that became this copy.
    void applicationDidFinishLaunching(const LaunchRequest& launch);
    // A request of this start or of a later one.
    void handleLaunch(const LaunchRequest& request);
    // Shows, creating if needed, the main window and brings it forward.
    void showWindow();

private:
    QPointer<QWidget> m_window;
    std::unique_ptr<hotkey::HotKey> m_pauseHotKey;
};

}  // namespace quarrix
