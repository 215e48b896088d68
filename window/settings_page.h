// The settings page, shown in place of the main column: the theme picker, the look (appearance
// and glass), the file manager's menu and the other file managers' actions, background jobs,
// the pause shortcut and the MP3 encoder's notice. Every control takes effect at once through
// the application state's options; there is no save step. The actions switch shows what is
// really installed after each change, with a note when writing failed.
#pragma once

#include "catalog/tool_options.h"
#include "window/settings_model.h"

#include "look/surface.h"

#include <QUrl>

#include <functional>
#include <optional>
#include <string>

class QBoxLayout;
class QScrollArea;

namespace quarrix {

class AppState;
class Caption;
class ExtensionProbe;
class SegmentedControl;
class SettingsToggle;
class ThemePicker;

// What the page asks of the system; system() gives the real ones, tests their own.
struct SettingsServices {
    std::function<bool()> actionsInstalled;
    // Writes or removes the actions and gives what is installed afterwards.
    std::function<bool(bool)> setActionsInstalled;
    ExtensionProbe* probe = nullptr;
    std::function<void(QWidget* parent)> finishMenu;
    std::function<void(const QUrl&)> openUrl;
    DesktopSession session;
    QString programVersion;
    std::optional<std::string> encoderVersion;
    std::optional<QUrl> encoderLicence;  // none when no licence file is found

    static SettingsServices system();
};

class SettingsPage : public SurfaceWidget {
    Q_OBJECT
public:
    // Narrower than this, the look and background cards stand one above the other.
    static constexpr int twoColumnWidth = 820;

    explicit SettingsPage(AppState& state, SettingsServices services = SettingsServices::system(),
                          QWidget* parent = nullptr);

    ThemePicker* themePicker() const { return m_themePicker; }
    SegmentedControl* appearancePicker() const { return m_appearance; }
    SettingsToggle* actionsToggle() const { return m_actions; }
    Caption* actionsNote() const { return m_actionsNote; }
    QScrollArea* scrollArea() const { return m_scroll; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* makeHeader();
    QWidget* makeThemeCard();
    QWidget* makeLookCard();
    QWidget* makeRightClickCard();
    QWidget* makeBackgroundCard();
    QWidget* makeShortcutsCard();
    QWidget* makeOpenSourceCard();
    SettingsToggle* optionToggle(const QString& label, bool ToolOptions::*field);
    void followOptions();
    void setActions(bool wanted);

    AppState& m_state;
    SettingsServices m_services;
    QScrollArea* m_scroll;
    QBoxLayout* m_columns = nullptr;
    ThemePicker* m_themePicker = nullptr;
    SegmentedControl* m_appearance = nullptr;
    SettingsToggle* m_actions = nullptr;
    Caption* m_actionsNote = nullptr;
    std::vector<std::pair<SettingsToggle*, bool ToolOptions::*>> m_optionToggles;
};

}  // namespace quarrix
