// The shared owner of the current theme. Applying a theme replaces the live palette, sets the
// application's light or dark look and, only when the theme itself changed, announces it so that
// every window root rebuilds its content in the new colours (FollowsTheme). A change of the
// light or dark look alone is announced separately: windows then only repaint, and their view
// state stays.
//
// The effective colour scheme is the theme's own appearance, else the user's setting, else the
// desktop's preference (which it follows live while nothing overrides it).
#pragma once

#include "catalog/option_enums.h"
#include "look/palette.h"

#include <QObject>

#include <optional>

namespace quarrix {

struct ToolOptions;

class ThemeCenter : public QObject {
    Q_OBJECT

public:
    // The one instance for the run, made on first use on the main thread.
    static ThemeCenter& shared();

    AppTheme theme() const { return m_theme; }
    // Light or dark as the application draws now.
    ColorScheme colorScheme() const { return m_colorScheme; }
    // The appearance forced on the application; none while it follows the desktop.
    std::optional<ColorScheme> applicationAppearance() const { return m_applicationAppearance; }

    void apply(AppTheme theme, AppAppearance appearance);

signals:
    // The theme changed: window roots rebuild their content.
    void themeChanged(AppTheme theme);
    // Light and dark swapped without a theme change: windows repaint, nothing is rebuilt.
    void colorSchemeChanged(ColorScheme scheme);
    // Any colour changed, by a new theme or by light and dark swapping; sent after the two above.
    // A widget that keeps a colour (in its palette or a style sheet) looks it up again here: a
    // window that no root rebuilds, such as an alert open while the theme changes, has only this.
    void coloursChanged();

private:
    ThemeCenter();
    void updateColorScheme();
    void updateApplicationPalette();

    AppTheme m_theme = AppTheme::Classic;
    std::optional<ColorScheme> m_applicationAppearance;
    ColorScheme m_colorScheme = ColorScheme::Light;
};

// The appearance that the user's setting forces; none for System.
std::optional<ColorScheme> forcedScheme(AppAppearance appearance);

// Applies the record's theme and appearance; the one caller of ThemeCenter::apply besides tests.
void applyLook(const ToolOptions& options);

}  // namespace quarrix
