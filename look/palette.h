// The colour set of one theme: 18 roles, from the accents to the window backdrop. Every colour is
// adaptive (a light and a dark variant, resolved when it is drawn); only the classic palette
// gives the two variants different values, the others are fixed. The live palette is the one
// every token and component reads while painting; only the theme centre replaces it.
#pragma once

#include "catalog/option_enums.h"

#include <QColor>

#include <array>
#include <optional>
#include <string_view>

namespace quarrix {

enum class ColorScheme { Light, Dark };

// A colour with a light and a dark variant, picked by the scheme it is drawn in.
struct AdaptiveColor {
    QColor light;
    QColor dark;

    static AdaptiveColor fixed(QColor color) { return {color, color}; }
    QColor resolve(ColorScheme scheme) const { return scheme == ColorScheme::Dark ? dark : light; }
    bool operator==(const AdaptiveColor&) const = default;
};

struct Palette {
    AdaptiveColor accent;
    AdaptiveColor accent2;
    AdaptiveColor highlight;
    AdaptiveColor cool;
    AdaptiveColor onAccent;
    AdaptiveColor ink;
    AdaptiveColor onInk;
    AdaptiveColor container;
    AdaptiveColor panel;
    AdaptiveColor card;
    AdaptiveColor chip;
    AdaptiveColor edgeTop;
    AdaptiveColor edgeBottom;
    AdaptiveColor shadow;
    std::array<AdaptiveColor, 3> backdrop;
    std::array<AdaptiveColor, 3> glows;
    // The scheme the theme imposes on the whole application; none lets the user's setting rule.
    std::optional<ColorScheme> appearance;
    // Accent for text where the accent itself is too light to read; none means the accent.
    std::optional<AdaptiveColor> accentText;

    // The built-in palettes, each made once and copied out.
    static Palette classic();
    static Palette pearl();
    static Palette espresso();
    static Palette graphite();
    static Palette mist();

    // The live palette: the classic one until a theme is applied.
    static const Palette& current();
    // Only the theme centre calls this.
    static void setCurrent(const Palette& palette);
};

// Look-and-feel facts of each theme.
Palette palette(AppTheme theme);
std::string_view subtitle(AppTheme theme);
// Whether the theme fixes the application's light or dark look (the settings page then disables
// the appearance choice).
bool hasOwnAppearance(AppTheme theme);

}  // namespace quarrix
