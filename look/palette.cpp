/*
 * Builds the five colour palettes of the look and holds the one in use. Each palette is made once,
 * on first request, from a table of colour literals, and callers get a copy, so changing that copy
 * leaves the built-in one as it was. The palette in use is a separate object that starts as
 * Classic and changes only through setCurrent; asking for a theme's palette does not switch to it.
 * The functions at the end map a theme to its palette, its subtitle and whether it fixes light or
 * dark.
 */
#include "look/palette.h"

namespace quarrix {
namespace {

// Channels and alpha are fractions from 0 to 1, not 0 to 255. Leaving out alpha gives an opaque
// colour.
QColor rgb(double red, double green, double blue, double alpha = 1.0) {
    return QColor::fromRgbF(float(red), float(green), float(blue), float(alpha));
}

AdaptiveColor same(QColor color) { return AdaptiveColor::fixed(color); }
// The light colour comes first. Both parameters have the same type, so swapped arguments would
// still compile.
AdaptiveColor both(QColor light, QColor dark) { return {light, dark}; }

const QColor white = rgb(1, 1, 1);

Palette makeClassic() {
    return Palette{
        .accent = same(rgb(0.49, 0.23, 0.93)),
        .accent2 = same(rgb(0.62, 0.45, 0.99)),
        .highlight = same(rgb(0.91, 0.47, 0.98)),
        .cool = same(rgb(0.45, 0.72, 1)),
        .onAccent = same(white),
        .ink = both(rgb(0.07, 0.05, 0.13), rgb(0.97, 0.96, 1)),
        .onInk = both(white, rgb(0.08, 0.06, 0.14)),
        .container = both(rgb(1, 1, 1, 0.32), rgb(1, 1, 1, 0.03)),
        .panel = both(rgb(1, 1, 1, 0.58), rgb(1, 1, 1, 0.055)),
        .card = both(rgb(1, 1, 1, 0.95), rgb(1, 1, 1, 0.075)),
        .chip = both(white, rgb(1, 1, 1, 0.1)),
        .edgeTop = both(rgb(1, 1, 1, 0.95), rgb(1, 1, 1, 0.14)),
        .edgeBottom = both(rgb(0.8, 0.72, 1, 0.45), rgb(0.7, 0.55, 1, 0.16)),
        .shadow = both(rgb(0.42, 0.28, 0.66, 0.1), rgb(0, 0, 0, 0.35)),
        .backdrop = {both(rgb(0.99, 0.88, 0.97), rgb(0.16, 0.09, 0.22)),
                     both(rgb(0.93, 0.9, 1), rgb(0.11, 0.08, 0.2)),
                     both(rgb(0.87, 0.93, 1), rgb(0.07, 0.09, 0.19))},
        .glows = {both(rgb(0.91, 0.47, 0.98, 0.3), rgb(0.91, 0.47, 0.98, 0.22)),
                  both(rgb(0.62, 0.45, 0.99, 0.22), rgb(0.62, 0.45, 0.99, 0.2)),
                  both(rgb(0.45, 0.72, 1, 0.28), rgb(0.45, 0.72, 1, 0.16))},
        .appearance = std::nullopt,
        .accentText = both(rgb(0.42, 0.18, 0.86), rgb(0.74, 0.64, 1)),
    };
}

// Fixed to light, so one colour per token is enough. The accent text is a darker brown than the
// accent itself.
Palette makePearl() {
    return Palette{
        .accent = same(rgb(0.55, 0.42, 0.28)),
        .accent2 = same(rgb(0.7, 0.58, 0.44)),
        .highlight = same(rgb(0.82, 0.66, 0.5)),
        .cool = same(rgb(0.76, 0.78, 0.84)),
        .onAccent = same(white),
        .ink = same(rgb(0.16, 0.14, 0.12)),
        .onInk = same(rgb(0.99, 0.98, 0.96)),
        .container = same(rgb(1, 1, 1, 0.3)),
        .panel = same(rgb(1, 1, 0.99, 0.62)),
        .card = same(rgb(1, 1, 0.995, 0.96)),
        .chip = same(rgb(1, 1, 0.99)),
        .edgeTop = same(rgb(1, 1, 1, 0.95)),
        .edgeBottom = same(rgb(0.76, 0.76, 0.8, 0.55)),
        .shadow = same(rgb(0.3, 0.25, 0.18, 0.09)),
        .backdrop = {same(rgb(0.99, 0.97, 0.93)), same(rgb(0.96, 0.95, 0.92)), same(rgb(0.93, 0.93, 0.92))},
        .glows = {same(rgb(0.98, 0.9, 0.78, 0.45)), same(rgb(0.86, 0.87, 0.91, 0.4)),
                  same(rgb(0.95, 0.92, 0.86, 0.4))},
        .appearance = ColorScheme::Light,
        .accentText = same(rgb(0.45, 0.33, 0.2)),
    };
}

// Fixed to dark. The accent is light here, so onAccent is a near-black brown where Classic uses
// white. The accent text repeats the highlight's numbers.
Palette makeEspresso() {
    return Palette{
        .accent = same(rgb(0.8, 0.6, 0.38)),
        .accent2 = same(rgb(0.68, 0.5, 0.33)),
        .highlight = same(rgb(0.9, 0.72, 0.5)),
        .cool = same(rgb(0.55, 0.42, 0.34)),
        .onAccent = same(rgb(0.13, 0.09, 0.07)),
        .ink = same(rgb(0.96, 0.91, 0.85)),
        .onInk = same(rgb(0.15, 0.1, 0.08)),
        .container = same(rgb(1, 0.92, 0.84, 0.03)),
        .panel = same(rgb(1, 0.92, 0.84, 0.055)),
        .card = same(rgb(1, 0.92, 0.84, 0.075)),
        .chip = same(rgb(1, 0.92, 0.84, 0.1)),
        .edgeTop = same(rgb(1, 0.92, 0.82, 0.15)),
        .edgeBottom = same(rgb(0.8, 0.6, 0.38, 0.18)),
        .shadow = same(rgb(0, 0, 0, 0.4)),
        .backdrop = {same(rgb(0.17, 0.11, 0.09)), same(rgb(0.13, 0.09, 0.075)), same(rgb(0.09, 0.07, 0.06))},
        .glows = {same(rgb(0.8, 0.55, 0.32, 0.2)), same(rgb(0.55, 0.32, 0.22, 0.22)),
                  same(rgb(0.7, 0.5, 0.3, 0.12))},
        .appearance = ColorScheme::Dark,
        .accentText = same(rgb(0.9, 0.72, 0.5)),
    };
}

// Leaves accentText empty, unlike the other four, so code that reads it must cope with no value.
Palette makeGraphite() {
    return Palette{
        .accent = same(rgb(0.74, 0.78, 0.84)),
        .accent2 = same(rgb(0.56, 0.6, 0.67)),
        .highlight = same(rgb(0.86, 0.88, 0.92)),
        .cool = same(rgb(0.5, 0.55, 0.63)),
        .onAccent = same(rgb(0.08, 0.08, 0.09)),
        .ink = same(rgb(0.93, 0.94, 0.96)),
        .onInk = same(rgb(0.08, 0.08, 0.09)),
        .container = same(rgb(1, 1, 1, 0.025)),
        .panel = same(rgb(1, 1, 1, 0.05)),
        .card = same(rgb(1, 1, 1, 0.07)),
        .chip = same(rgb(1, 1, 1, 0.1)),
        .edgeTop = same(rgb(1, 1, 1, 0.18)),
        .edgeBottom = same(rgb(0.75, 0.78, 0.84, 0.12)),
        .shadow = same(rgb(0, 0, 0, 0.45)),
        .backdrop = {same(rgb(0.11, 0.11, 0.12)), same(rgb(0.08, 0.08, 0.09)), same(rgb(0.05, 0.05, 0.06))},
        .glows = {same(rgb(0.7, 0.74, 0.8, 0.08)), same(rgb(0.55, 0.6, 0.68, 0.08)),
                  same(rgb(0.8, 0.82, 0.86, 0.05))},
        .appearance = ColorScheme::Dark,
        .accentText = std::nullopt,
    };
}

// Fixed to light; the white surfaces grow more opaque from container (0.28) through panel (0.5)
// and card (0.86) to chip (0.95).
Palette makeMist() {
    return Palette{
        .accent = same(rgb(0.3, 0.42, 0.9)),
        .accent2 = same(rgb(0.52, 0.56, 0.98)),
        .highlight = same(rgb(0.66, 0.58, 0.98)),
        .cool = same(rgb(0.5, 0.72, 1)),
        .onAccent = same(white),
        .ink = same(rgb(0.1, 0.12, 0.24)),
        .onInk = same(white),
        .container = same(rgb(1, 1, 1, 0.28)),
        .panel = same(rgb(1, 1, 1, 0.5)),
        .card = same(rgb(1, 1, 1, 0.86)),
        .chip = same(rgb(1, 1, 1, 0.95)),
        .edgeTop = same(rgb(1, 1, 1, 0.95)),
        .edgeBottom = same(rgb(0.66, 0.72, 1, 0.5)),
        .shadow = same(rgb(0.25, 0.32, 0.65, 0.1)),
        .backdrop = {same(rgb(0.88, 0.92, 1)), same(rgb(0.91, 0.9, 0.99)), same(rgb(0.95, 0.97, 1))},
        .glows = {same(rgb(0.55, 0.72, 1, 0.35)), same(rgb(0.72, 0.64, 1, 0.3)), same(rgb(0.8, 0.9, 1, 0.45))},
        .appearance = ColorScheme::Light,
        .accentText = same(rgb(0.22, 0.33, 0.8)),
    };
}

// Hands out the one mutable object behind current() and setCurrent(). The static copies Classic on
// the first call only. That first initialisation is thread-safe, but later assignments take no
// lock, so a change must not overlap with reads on another thread.
Palette& live() {
    static Palette palette = Palette::classic();
    return palette;
}

}  // namespace

// Function-local statics give the thread-safe once-initialisation; the copies go out by value.
Palette Palette::classic() {
    static const Palette palette = makeClassic();
    return palette;
}
Palette Palette::pearl() {
    static const Palette palette = makePearl();
    return palette;
}
Palette Palette::espresso() {
    static const Palette palette = makeEspresso();
    return palette;
}
Palette Palette::graphite() {
    static const Palette palette = makeGraphite();
    return palette;
}
Palette Palette::mist() {
    static const Palette palette = makeMist();
    return palette;
}

// The reference stays valid across setCurrent and then shows the new colours; copy the palette to
// keep the old ones.
const Palette& Palette::current() { return live(); }
// Assigns in place and notifies nobody, so windows already painted have to be refreshed by the
// caller.
void Palette::setCurrent(const Palette& palette) { live() = palette; }

Palette palette(AppTheme theme) {
    switch (theme) {
    case AppTheme::Classic: return Palette::classic();
    case AppTheme::Pearl: return Palette::pearl();
    case AppTheme::Espresso: return Palette::espresso();
    case AppTheme::Graphite: return Palette::graphite();
    case AppTheme::Mist: return Palette::mist();
    }
    // Reached only by a value that matches no case; it gets Classic.
    return Palette::classic();
}

// The views point at string literals, so they stay valid for the whole run. The middle dot is not
// ASCII, so size() counts bytes, not characters.
std::string_view subtitle(AppTheme theme) {
    switch (theme) {
    case AppTheme::Classic: return "Pastel · light or dark";
    case AppTheme::Pearl: return "Warm ivory · silver";
    case AppTheme::Espresso: return "Deep brown · bronze";
    case AppTheme::Graphite: return "Charcoal · cool silver";
    case AppTheme::Mist: return "Blue · lavender · frost";
    }
    // An unmatched value gives an empty view here, while palette() falls back to Classic.
    return {};
}

// Reads the answer from the palette itself, so there is no second list of themes to keep in step.
// Classic gives false, and so does an unmatched value through the fallback in palette(); the other
// four give true.
bool hasOwnAppearance(AppTheme theme) { return palette(theme).appearance.has_value(); }

}  // namespace quarrix
