// What the settings page says and which of its controls are on: every sentence of the page, the
// appearance choice that a theme with its own look turns off, the file manager's menu row, the
// note after a failed change of the other file managers' actions, and the hint for desktops
// where the pause shortcut can't be grabbed (Wayland, where GNOME's custom shortcuts stand in).
#pragma once

#include "catalog/option_enums.h"

#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace quarrix {

// The desktop session the page explains the shortcut for.
struct DesktopSession {
    bool wayland = false;  // a Wayland session: other programs' keys can't be grabbed
    bool gnome = false;    // GNOME, whose keyboard settings take custom shortcuts

    // From XDG_SESSION_TYPE, WAYLAND_DISPLAY and XDG_CURRENT_DESKTOP.
    static DesktopSession current();
};

namespace SettingsTexts {

QString title();     // "Settings"
QString subtitle();  // "How Quarrix looks and works, in the app and in Files."
QString tagline();
// "Version " and the program's version, "1.0" when it has none.
QString version(const QString& programVersion);

QString themeCaption();
// Enabled unless the theme has its own light or dark look.
bool appearanceEnabled(AppTheme theme);
// "Espresso has its own look. Choose Classic to pick light or dark."; empty when enabled.
QString appearanceTooltip(AppTheme theme);
// What the appearance choice shows: the stored choice, or, while a theme with its own look turns
// the choice off, that look (Pearl shows Light, Espresso Dark).
AppAppearance shownAppearance(AppTheme theme, AppAppearance chosen);
QString lookCaption();

QString fileManagerMenuRow();  // "Files menu"
QString menuStatus(bool enabled);  // "On" / "Off"
QString menuButton(bool enabled);  // "Settings…" / "Turn On…"
QString actionsToggle();
QString actionsCaption();
// After writing the actions: nothing when the result is what the user asked for, else a short
// note saying the switch shows what is really in place.
std::optional<QString> actionsNote(bool wanted, bool installed);

QString revealToggle();
QString trayIconToggle();
QString activityToggle();
QString backgroundCaption();

QString pauseRow();  // "Pause or resume the job"
std::vector<QString> pauseKeys();  // Ctrl, Alt, Super, Space
QString shortcutsCaption();
// How to pause from anywhere where the shortcut can't be grabbed; none elsewhere.
std::optional<QString> toggleCommandHint(const DesktopSession& session);

// "MP3 encoding: LAME " and the library's version, "3.100" when it isn't loaded.
QString encoderRow(const std::optional<std::string>& libraryVersion);
QString encoderNotice();

}  // namespace SettingsTexts

}  // namespace quarrix
