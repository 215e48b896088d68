#include "look/theme_center.h"

#include "catalog/tool_options.h"
#include "look/focus_ring.h"
#include "look/popup_look.h"
#include "look/theme.h"
#include "platform/desktop/system_appearance.h"

#include <QApplication>
#include <QPalette>

namespace quarrix {

ThemeCenter& ThemeCenter::shared() {
    static ThemeCenter* instance = new ThemeCenter;  // lives for the whole run
    return *instance;
}

ThemeCenter::ThemeCenter() {
    // The scheme alone: the application palette is built from the theme tokens, which ask the
    // shared centre, the one being made right now (asking it here would wait on its own
    // construction for ever). The first apply() sets the palette.
    m_colorScheme = SystemAppearance::shared().prefersDark() ? ColorScheme::Dark : ColorScheme::Light;
    connect(&SystemAppearance::shared(), &SystemAppearance::prefersDarkChanged, this,
            [this] { updateColorScheme(); });
}

std::optional<ColorScheme> forcedScheme(AppAppearance appearance) {
    switch (appearance) {
    case AppAppearance::System: return std::nullopt;
    case AppAppearance::Light: return ColorScheme::Light;
    case AppAppearance::Dark: return ColorScheme::Dark;
    }
    return std::nullopt;
}

void ThemeCenter::apply(AppTheme theme, AppAppearance appearance) {
    // The palette is set on every call, also for the theme already current.
    Palette::setCurrent(palette(theme));
    m_applicationAppearance = Palette::current().appearance ? Palette::current().appearance : forcedScheme(appearance);
    const bool themeChanges = theme != m_theme;
    m_theme = theme;
    // The scheme is settled before the theme is announced, so rebuilt content reads the right
    // variant; a theme change rebuilds everything anyway, so it needs no second announcement.
    const ColorScheme before = m_colorScheme;
    m_colorScheme = m_applicationAppearance.value_or(
        SystemAppearance::shared().prefersDark() ? ColorScheme::Dark : ColorScheme::Light);
    updateApplicationPalette();
    if (themeChanges) {
        emit themeChanged(theme);
    } else if (m_colorScheme != before) {
        emit colorSchemeChanged(m_colorScheme);
    }
    if (themeChanges || m_colorScheme != before) emit coloursChanged();
}

void ThemeCenter::updateColorScheme() {
    const ColorScheme scheme = m_applicationAppearance.value_or(
        SystemAppearance::shared().prefersDark() ? ColorScheme::Dark : ColorScheme::Light);
    if (scheme == m_colorScheme) return;
    m_colorScheme = scheme;
    updateApplicationPalette();
    emit colorSchemeChanged(scheme);
    emit coloursChanged();
}

// Stock widgets that we don't paint ourselves (text fields, menus, scroll bars) take their
// colours from the application palette, so it follows the theme and the scheme too.
void ThemeCenter::updateApplicationPalette() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    const auto opaque = [](QColor color, QColor over) {
        const float alpha = color.alphaF();
        return QColor::fromRgbF(color.redF() * alpha + over.redF() * (1 - alpha),
                                color.greenF() * alpha + over.greenF() * (1 - alpha),
                                color.blueF() * alpha + over.blueF() * (1 - alpha));
    };
    const QColor window = Theme::backdrop(1);
    const QColor base = opaque(Theme::card(), window);
    QPalette colours;
    colours.setColor(QPalette::Window, window);
    colours.setColor(QPalette::WindowText, Theme::primary());
    colours.setColor(QPalette::Base, base);
    colours.setColor(QPalette::AlternateBase, opaque(Theme::panel(), window));
    colours.setColor(QPalette::Text, Theme::primary());
    colours.setColor(QPalette::Button, opaque(Theme::chip(), window));
    colours.setColor(QPalette::ButtonText, Theme::primary());
    colours.setColor(QPalette::Highlight, Theme::accent());
    colours.setColor(QPalette::HighlightedText, Theme::onAccent());
    colours.setColor(QPalette::ToolTipBase, base);
    colours.setColor(QPalette::ToolTipText, Theme::primary());
    colours.setColor(QPalette::PlaceholderText, Theme::secondary());
    colours.setColor(QPalette::Link, Theme::accentText());
    colours.setColor(QPalette::BrightText, Theme::onAccent());
    colours.setColor(QPalette::Light, opaque(Theme::edgeTop(), window));
    colours.setColor(QPalette::Mid, opaque(Theme::edgeBottom(), window));
    colours.setColor(QPalette::Dark, opaque(Theme::shadow(), window));
    colours.setColor(QPalette::Disabled, QPalette::WindowText, Theme::secondary());
    colours.setColor(QPalette::Disabled, QPalette::Text, Theme::secondary());
    colours.setColor(QPalette::Disabled, QPalette::ButtonText, Theme::secondary());
    QGuiApplication::setPalette(colours);
    dressPopups();
    // Every window of the program, the tray's panel and the editor included, rings its keyboard focus.
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) FocusRing::install();
}

void applyLook(const ToolOptions& options) { ThemeCenter::shared().apply(options.theme, options.appearance); }

}  // namespace quarrix
