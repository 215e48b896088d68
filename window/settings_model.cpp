/*
 * Supplies the wording of the settings page and the small decisions behind it, as free functions
 * that keep no state between calls. The page passes in the theme, the stored choices and the
 * results of its system calls, and gets back text, a flag or an empty optional where nothing is to
 * be shown. Only DesktopSession::current() looks outside, at the environment; the page keeps that
 * answer in its services and hands it to toggleCommandHint(). The appearance functions belong
 * together: while a theme brings its own look, the picker is off, shows that look and has a
 * tooltip explaining why.
 */
#include "window/settings_model.h"

#include "app/app_texts.h"
#include "look/palette.h"

#include <QtGlobal>

namespace quarrix {

DesktopSession DesktopSession::current() {
    DesktopSession session;
    // Either sign is enough. An unset XDG_SESSION_TYPE reads as an empty string and simply doesn't
    // match, and WAYLAND_DISPLAY counts by being set, whatever it holds.
    session.wayland = qEnvironmentVariable("XDG_SESSION_TYPE").compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0 ||
                      qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
    // A search rather than a comparison, because the variable can hold a list such as
    // "ubuntu:GNOME".
    session.gnome = qEnvironmentVariable("XDG_CURRENT_DESKTOP").contains(QLatin1String("GNOME"), Qt::CaseInsensitive);
    return session;
}

namespace SettingsTexts {

QString title() { return QStringLiteral("Settings"); }
QString subtitle() { return QStringLiteral("How Quarrix looks and works, in the app and in Files."); }
QString tagline() { return QStringLiteral("Image, PDF, video & audio tools, one right-click away"); }

QString version(const QString& programVersion) {
    // An empty version would leave the word "Version" standing alone, so a fixed number takes its
    // place.
    return QStringLiteral("Version ") + (programVersion.isEmpty() ? QStringLiteral("1.0") : programVersion);
}

QString themeCaption() {
    return QStringLiteral("Applies to the window, the tray panel, the PDF editor and dialogs, and is remembered next "
                          "time. Classic follows the Appearance setting below; the others have their own light or dark look.");
}

bool appearanceEnabled(AppTheme theme) { return !hasOwnAppearance(theme); }

AppAppearance shownAppearance(AppTheme theme, AppAppearance chosen) {
    // Empty for a theme without a look of its own, and then the user's choice passes through
    // unchanged. Otherwise the choice is ignored for display only: with a dark theme and a stored
    // Light this gives Dark, and the stored Light is untouched.
    const auto own = palette(theme).appearance;
    if (!own) return chosen;
    return *own == ColorScheme::Dark ? AppAppearance::Dark : AppAppearance::Light;
}

QString appearanceTooltip(AppTheme theme) {
    // An empty tooltip makes Qt show none, so the page can set this result without a check.
    if (appearanceEnabled(theme)) return {};
    return toQString(title(theme)) + QStringLiteral(" has its own look. Choose Classic to pick light or dark.");
}

QString lookCaption() {
    // No desktop here offers a glass material of its own: the frosted-glass wording.
    return QStringLiteral("A translucent window that lets your desktop show through softly, with frosted-glass panels. "
                          "Turn it off for solid panels. Appearance can follow your computer, or keep Quarrix always "
                          "light or always dark.");
}

QString fileManagerMenuRow() { return QStringLiteral("Files menu"); }
QString menuStatus(bool enabled) { return enabled ? QStringLiteral("On") : QStringLiteral("Off"); }
QString menuButton(bool enabled) { return enabled ? QStringLiteral("Settings…") : QStringLiteral("Turn On…"); }
QString actionsToggle() { return QStringLiteral("Also list actions in Dolphin, Nemo and Thunar"); }

QString actionsCaption() {
    return QStringLiteral("The **Quarrix ▸** submenu in Files always has every action. Turn this on to offer the same "
                          "actions in the right-click menus of Dolphin, Nemo and Thunar too.");
}

std::optional<QString> actionsNote(bool wanted, bool installed) {
    // Only a mismatch needs a note: wanted but not installed means adding failed, installed but
    // not wanted means removing failed.
    if (wanted == installed) return std::nullopt;
    return wanted ? QStringLiteral("Couldn’t add the actions: your settings folder can’t be written. The switch shows "
                                   "what’s in place.")
                  : QStringLiteral("Couldn’t remove all the actions: your settings folder can’t be written. The switch "
                                   "shows what’s in place.");
}

QString revealToggle() { return QStringLiteral("Show results in Files when a job finishes"); }
QString trayIconToggle() { return QStringLiteral("Keep the tray icon when nothing is running"); }
QString activityToggle() { return QStringLiteral("Show progress at the top of the screen"); }

QString backgroundCaption() {
    return QStringLiteral("Right-click and shortcut jobs run in the background. Watch progress at the top of the screen "
                          "or from the tray icon (it turns green while jobs run), hover the progress to pause or stop, "
                          "and a notification tells you when they’re done.");
}

QString pauseRow() { return QStringLiteral("Pause or resume the job"); }

std::vector<QString> pauseKeys() {
    return {QStringLiteral("Ctrl"), QStringLiteral("Alt"), QStringLiteral("Super"), QStringLiteral("Space")};
}

QString shortcutsCaption() { return QStringLiteral("Pause / resume works from any app while Quarrix is running."); }

std::optional<QString> toggleCommandHint(const DesktopSession& session) {
    // The page adds the hint's caption only when there is a value, so other sessions get no empty
    // box.
    if (!session.wayland) return std::nullopt;
    // Only the middle of the sentence depends on the desktop; the command to run is the same for
    // both.
    const QString where = session.gnome
                              ? QStringLiteral("In Settings → Keyboard → View and Customize Shortcuts → Custom Shortcuts, add ")
                              : QStringLiteral("In your desktop’s keyboard settings, add ");
    return QStringLiteral("On Wayland the shortcut works only while a Quarrix window is active. ") + where +
           QStringLiteral("a shortcut that runs **quarrix --toggle-pause** to pause or resume from any app.");
}

QString encoderRow(const std::optional<std::string>& libraryVersion) {
    // The checks run left to right, so the value is read only once it is known to exist. A
    // missing, empty or "?" version all give the fallback number.
    return QStringLiteral("MP3 encoding: LAME ") +
           (libraryVersion && !libraryVersion->empty() && *libraryVersion != "?" ? QString::fromStdString(*libraryVersion)
                                                                                 : QStringLiteral("3.100"));
}

QString encoderNotice() {
    return QStringLiteral("Quarrix makes MP3 files with the LAME encoder, used under the GNU Lesser General Public "
                          "License (LGPL) version 2. LAME is not built into Quarrix: it is a separate library, "
                          "libmp3lame.so.0 (your system’s libmp3lame0 package, or the copy in Quarrix’s lib/quarrix "
                          "folder), loaded when an MP3 is made, so you can replace it with a build of your own. Its "
                          "source is at lame.sourceforge.io, or on request from support@velmora.com.");
}

}  // namespace SettingsTexts

}  // namespace quarrix
