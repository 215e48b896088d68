// The desktop application's delegate: created once by the program entry, it owns the
// controllers that live for the whole run (services provider, main window, tray item, notch
// panel, pause hot key). Creating it shows nothing and starts no job; launching, windows and
// requests from outside are its work once the application core fills it in.
#pragma once

#include <QObject>

namespace quarrix {

class AppDelegate : public QObject {
    Q_OBJECT

public:
    explicit AppDelegate(QObject* parent = nullptr);

    // Called once the event loop runs; the launch sequence of the application core goes here.
    void applicationDidFinishLaunching();
};

}  // namespace quarrix
