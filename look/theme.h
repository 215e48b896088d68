// The design tokens. Views never name a palette or a colour value: they ask these, at the moment
// they paint, so a view painted after a theme change gets the new colour and an appearance change
// picks the other variant of the classic colours. Colour tokens resolve against the theme
// centre's current scheme; the *In variants resolve against a given one (a swatch of another
// theme paints in that theme's own scheme).
#pragma once

#include "look/palette.h"

#include <QColor>
#include <QLinearGradient>
#include <QRectF>

namespace quarrix::Theme {

ColorScheme scheme();

QColor accent();
QColor purple();  // the accent under a second name
QColor violet();
QColor pink();
QColor sky();
QColor accentText();  // falls back to the accent when the palette has no text accent
QColor onAccent();
QColor ink();
QColor onInk();
QColor container();
QColor panel();
QColor card();
QColor chip();
QColor edgeTop();
QColor edgeBottom();
QColor shadow();
QColor backdrop(int index);
QColor glow(int index);

// Text colours of the platform's primary and secondary label styles in the current scheme.
QColor primary();
QColor secondary();
QColor primaryIn(ColorScheme scheme);
QColor secondaryIn(ColorScheme scheme);

// Linear gradients from the top-leading to the bottom-trailing corner of rect.
QLinearGradient accentGradient(const QRectF& rect);  // highlight, accent2, accent
QLinearGradient edge(const QRectF& rect);            // edgeTop, edgeBottom
QLinearGradient accentGradient(const Palette& palette, ColorScheme scheme, const QRectF& rect);
QLinearGradient edge(const Palette& palette, ColorScheme scheme, const QRectF& rect);

// Fixed colours, the same in every theme.
QColor statusGreen();
QColor statusOrange();
QColor brandPurple();
QColor brandViolet();
QColor brandPink();

// Metrics in device-independent pixels.
inline constexpr qreal panelRadius = 16;
inline constexpr qreal cardRadius = 12;
inline constexpr qreal smallRadius = 8;
inline constexpr qreal labelWidth = 110;

}  // namespace quarrix::Theme

namespace quarrix {

// The colour at the given opacity (replacing its own).
inline QColor withAlpha(QColor color, qreal alpha) {
    color.setAlphaF(float(alpha));
    return color;
}

}  // namespace quarrix
