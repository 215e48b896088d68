// The desktop application's delegate: created once by the program entry, it owns the
// controllers that live for the whole run (main window, tray item, activity panel, pause hot
// key) and routes every request that reaches the program — its own start and the starts handed
// over by later ones — into the shared application state. It also owns the way out: a quit while
// a job runs asks first, and whatever the job could not finish in time is removed before the
// process ends.
#pragma once

#include "app/launch_request.h"
#include "app/main_menu.h"

#include <QObject>
#include <QPointer>

#include <memory>

class QWidget;

namespace quarrix {

namespace hotkey {
class HotKey;
}
class Clock;
class NotchController;
class QuitSequence;
class StatusBarController;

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

    // The menu bar's commands, wired to this delegate and the shared state.
    MainMenu::Commands menuCommands();

    // The quit command: asks first while a job runs ("Stop Compress Video and quit?").
    void requestQuit();
    // The quit of a session ending or a SIGTERM: no question, the same clean way out.
    void quitWithoutAsking();

private:
    QPointer<QWidget> m_window;
    std::unique_ptr<hotkey::HotKey> m_pauseHotKey;
    std::unique_ptr<Clock> m_clock;  // the tray's and the activity pill's timers
    std::unique_ptr<StatusBarController> m_statusBar;
    std::unique_ptr<NotchController> m_notch;
    std::unique_ptr<QuitSequence> m_quit;
};

}  // namespace quarrix
