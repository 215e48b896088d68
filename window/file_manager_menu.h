// The file manager's Quarrix menu as the main window offers it: the invitation card the main
// column shows while the menu is off, and the one way both it and the settings page finish
// setting the menu up. Files loads extension modules only when it starts, so finishing means
// restarting Files, which the user is asked about first (it closes Files' windows).
#pragma once

#include "look/surface.h"

#include <memory>

namespace quarrix {

class Alert;
class ExtensionProbe;

// The question finishFileManagerMenu asks, "Restart Files" first (the default) and "Cancel".
std::unique_ptr<Alert> fileManagerMenuQuestion(bool menuIsOn, QWidget* parent = nullptr);

// Explains the menu (how to finish it while it is off, where to find it while it is on), offers
// to restart Files now and, when the user agrees, quits it (`nautilus -q`; it starts again,
// with the menu, the next time it is opened) and checks the menu again.
void finishFileManagerMenu(QWidget* parent, ExtensionProbe& probe);

// "Turn on the file manager's menu": an orange chip, the explanation and a "Turn On…" button.
class FileManagerMenuCard : public SurfaceWidget {
    Q_OBJECT
public:
    explicit FileManagerMenuCard(QWidget* parent = nullptr);

signals:
    void turnOnRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace quarrix
