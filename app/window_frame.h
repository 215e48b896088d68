// Keeps a window's size and place between runs under a name ("QuarrixWindow.v2"): a window with
// no saved frame opens at its default size, centred on the screen; one with a saved frame comes
// back where the user left it. The frame is saved a moment after each move or resize settles,
// when the window hides and when the autosave goes. Each time the window is shown, it is brought
// wholly onto its screen, frame and title bar included, once the window manager has framed it.
#pragma once

#include "platform/defaults/defaults.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class QWidget;

namespace quarrix {

class WindowFrameAutosave : public QObject {
    Q_OBJECT

public:
    // Sizes and places `window` (not shown yet) from the frame saved under `name`, or centres it
    // at `defaultSize`; then follows its frame.
    WindowFrameAutosave(QWidget* window, QString name, QSize defaultSize, Defaults settings = Defaults::standard());
    ~WindowFrameAutosave() override;

    void save();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_window;
    QString m_name;
    Defaults m_settings;
    QTimer m_saveSoon;
};

}  // namespace quarrix
