// The link between the tray item and its panel: the panel asks, through it, to open the main
// window, the settings page or to run a tool; the controller tells the panel, by raising
// openCount, that it was opened again.
#pragma once

#include "app/job.h"

#include <QObject>

#include <functional>
#include <optional>

namespace quarrix {

class PanelModel : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    int openCount() const { return m_openCount; }
    void raiseOpenCount() { emit openCountChanged(++m_openCount); }

    std::function<void()> openWindow = [] {};
    std::function<void()> openSettings = [] {};
    std::function<void()> quit = [] {};
    // No list: the user is asked for files.
    std::function<void(Tool, std::optional<Paths>)> run = [](Tool, std::optional<Paths>) {};

signals:
    void openCountChanged(int openCount);

private:
    int m_openCount = 0;
};

}  // namespace quarrix
