/*
 * Turns the light and dark colour pairs of the live palette into plain colours at the moment of
 * each call. Most tokens hand a Palette member to one helper, which resolves it with the scheme
 * held by the shared ThemeCenter. Nothing from the palette is kept here, so a caller sees a new
 * theme or scheme only by asking again. The gradients come from the same pairs, while the status
 * and brand colours bypass palette and scheme.
 */
#include "look/theme.h"

#include "look/theme_center.h"

namespace quarrix::Theme {
namespace {

QColor resolve(AdaptiveColor Palette::*role) { return (Palette::current().*role).resolve(scheme()); }

// Spreads the colours evenly from corner to corner: three land at 0, 0.5 and 1, two at 0 and 1. A
// single colour sits at 0, which avoids dividing by zero. The end points are rect's own corners,
// so rect must be in the coordinates being painted in.
QLinearGradient diagonal(const QRectF& rect, std::initializer_list<QColor> colours) {
    QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
    const int last = int(colours.size()) - 1;
    int index = 0;
    for (const QColor& colour : colours) gradient.setColorAt(last > 0 ? qreal(index++) / last : 0, colour);
    return gradient;
}

QColor fixed(double red, double green, double blue) { return QColor::fromRgbF(float(red), float(green), float(blue)); }

}  // namespace

ColorScheme scheme() { return ThemeCenter::shared().colorScheme(); }

QColor accent() { return resolve(&Palette::accent); }
QColor purple() { return accent(); }
QColor violet() { return resolve(&Palette::accent2); }
QColor pink() { return resolve(&Palette::highlight); }
QColor sky() { return resolve(&Palette::cool); }
QColor accentText() {
    const Palette& palette = Palette::current();
    // The fallback picks the colour pair first and resolves it afterwards, so it follows light and
    // dark as well.
    return palette.accentText.value_or(palette.accent).resolve(scheme());
}
QColor onAccent() { return resolve(&Palette::onAccent); }
QColor ink() { return resolve(&Palette::ink); }
QColor onInk() { return resolve(&Palette::onInk); }
QColor container() { return resolve(&Palette::container); }
QColor panel() { return resolve(&Palette::panel); }
QColor card() { return resolve(&Palette::card); }
QColor chip() { return resolve(&Palette::chip); }
QColor edgeTop() { return resolve(&Palette::edgeTop); }
QColor edgeBottom() { return resolve(&Palette::edgeBottom); }
QColor shadow() { return resolve(&Palette::shadow); }
// The cast turns a negative index into a huge one, which at() rejects as out of range.
QColor backdrop(int index) { return Palette::current().backdrop.at(std::size_t(index)).resolve(scheme()); }
QColor glow(int index) { return Palette::current().glows.at(std::size_t(index)).resolve(scheme()); }

QColor primaryIn(ColorScheme scheme) {
    return scheme == ColorScheme::Dark ? QColor::fromRgbF(1, 1, 1, 0.88f) : QColor::fromRgbF(0, 0, 0, 0.85f);
}
QColor secondaryIn(ColorScheme scheme) {
    return scheme == ColorScheme::Dark ? QColor::fromRgbF(1, 1, 1, 0.58f) : QColor::fromRgbF(0, 0, 0, 0.52f);
}
QColor primary() { return primaryIn(scheme()); }
QColor secondary() { return secondaryIn(scheme()); }

QLinearGradient accentGradient(const Palette& palette, ColorScheme scheme, const QRectF& rect) {
    return diagonal(rect, {palette.highlight.resolve(scheme), palette.accent2.resolve(scheme), palette.accent.resolve(scheme)});
}
QLinearGradient edge(const Palette& palette, ColorScheme scheme, const QRectF& rect) {
    return diagonal(rect, {palette.edgeTop.resolve(scheme), palette.edgeBottom.resolve(scheme)});
}
QLinearGradient accentGradient(const QRectF& rect) { return accentGradient(Palette::current(), scheme(), rect); }
QLinearGradient edge(const QRectF& rect) { return edge(Palette::current(), scheme(), rect); }

namespace {

// Each value is an index into the table in fixedColor, so both lists must keep the same order:
// BrandPurple is 2 and reads the third entry.
enum class Fixed { StatusGreen, StatusOrange, BrandPurple, BrandViolet, BrandPink };

// Made once, on first use, and the same in every theme.
QColor fixedColor(Fixed which) {
    static const QColor colors[] = {fixed(0.1, 0.52, 0.28), fixed(0.75, 0.33, 0.02), fixed(0.49, 0.23, 0.93),
                                    fixed(0.62, 0.45, 0.99), fixed(0.91, 0.47, 0.98)};
    return colors[int(which)];
}

}  // namespace

QColor statusGreen() { return fixedColor(Fixed::StatusGreen); }
QColor statusOrange() { return fixedColor(Fixed::StatusOrange); }
QColor brandPurple() { return fixedColor(Fixed::BrandPurple); }
QColor brandViolet() { return fixedColor(Fixed::BrandViolet); }
QColor brandPink() { return fixedColor(Fixed::BrandPink); }

}  // namespace quarrix::Theme
