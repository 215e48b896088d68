// The tray item and its quick panel. The item's icon follows the running job: a ring fills with
// the progress around the symbol, a pause symbol while paused, a check mark for 4 s after a job
// ends, in the status green while work is active. When idle it stays as a plain symbol or leaves
// the tray, as the option showMenuBarIconWhenIdle says. Activating it opens or closes the panel.
//
// Desktops without a tray host (stock GNOME without its AppIndicator extension) show no item:
// there the activity pill, the notifications and the window are the controls.
#pragma once

#include "app/app_services.h"
#include "app/app_state.h"
#include "menubar/panel_model.h"
#include "menubar/status_item_look.h"

#include <QIcon>
#include <QObject>
#include <QPointer>

#include <functional>
#include <tuple>

class QSystemTrayIcon;

namespace quarrix {

class StatusPanel;

class StatusBarController : public QObject {
    Q_OBJECT

public:
    // What the panel asks of the rest of the program.
    struct Actions {
        std::function<void()> openWindow = [] {};
        std::function<void()> openSettings = [] {};
        // The program's own quit, which asks first while a job runs.
        std::function<void()> quit = [] {};
        // Asks the user for files when the panel runs a tool without any; empty when cancelled.
        std::function<Paths(const FileChooser::Request&)> chooseFiles = [](const FileChooser::Request&) { return Paths{}; };
    };

    StatusBarController(AppState& state, Clock& clock, Actions actions, QObject* parent = nullptr);
    ~StatusBarController() override;

    // What the item shows now.
    const StatusItemLook& look() const { return m_look; }
    bool hasItem() const { return m_item != nullptr; }
    QSystemTrayIcon* item() const { return m_item; }
    PanelModel& model() { return m_model; }
    StatusPanel* panel() const;
    // Opens the panel under the item, or closes it when it is open.
    void togglePanel();

    // The icon for a look at a progress, for the tray and for pictures.
    static QIcon icon(const StatusItemLook& look, double progress);
    // The request for files when a tool runs without any.
    static FileChooser::Request chooseRequest(Tool tool);

private:
    void refresh();
    void flashDone();
    void run(Tool tool, std::optional<Paths> files);
    void closePanel();

    AppState& m_state;
    Clock& m_clock;
    std::function<Paths(const FileChooser::Request&)> m_chooseFiles;
    PanelModel m_model;
    QPointer<StatusPanel> m_panel;
    QSystemTrayIcon* m_item = nullptr;
    bool m_justFinished = false;
    StatusItemLook m_look;
    bool m_refreshQueued = false;
    std::tuple<std::string, bool, QString, int, bool> m_drawn;  // what the tray icon shows
};

}  // namespace quarrix
