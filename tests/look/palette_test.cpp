// The five palettes, role by role, in both schemes, against the reference table below (written
// out independently of palette.cpp: "a / b" is a light and a dark variant, one value is both).
#include "look/palette.h"
#include "look/theme.h"
#include "look_test_support.h"

#include <QStringList>

namespace quarrix {
namespace {

using testing::resetLook;
using testing::sameColor;

// Each row begins and ends with a bar, so splitting on it gives eight cells: an empty one, the
// role's name, five theme columns and an empty one. The newlines just inside the raw string's ends
// give empty lines, which the reader drops. A malformed row fails the test rather than being
// skipped.
constexpr const char* referenceTable = R"(
| accent | 0.49, 0.23, 0.93 | 0.55, 0.42, 0.28 | 0.8, 0.6, 0.38 | 0.74, 0.78, 0.84 | 0.3, 0.42, 0.9 |
| accent2 | 0.62, 0.45, 0.99 | 0.7, 0.58, 0.44 | 0.68, 0.5, 0.33 | 0.56, 0.6, 0.67 | 0.52, 0.56, 0.98 |
| highlight | 0.91, 0.47, 0.98 | 0.82, 0.66, 0.5 | 0.9, 0.72, 0.5 | 0.86, 0.88, 0.92 | 0.66, 0.58, 0.98 |
| cool | 0.45, 0.72, 1 | 0.76, 0.78, 0.84 | 0.55, 0.42, 0.34 | 0.5, 0.55, 0.63 | 0.5, 0.72, 1 |
| onAccent | white | white | 0.13, 0.09, 0.07 | 0.08, 0.08, 0.09 | white |
| ink | 0.07, 0.05, 0.13 / 0.97, 0.96, 1 | 0.16, 0.14, 0.12 | 0.96, 0.91, 0.85 | 0.93, 0.94, 0.96 | 0.1, 0.12, 0.24 |
| onInk | white / 0.08, 0.06, 0.14 | 0.99, 0.98, 0.96 | 0.15, 0.1, 0.08 | 0.08, 0.08, 0.09 | white |
| container | 1, 1, 1, 0.32 / 1, 1, 1, 0.03 | 1, 1, 1, 0.3 | 1, 0.92, 0.84, 0.03 | 1, 1, 1, 0.025 | 1, 1, 1, 0.28 |
| panel | 1, 1, 1, 0.58 / 1, 1, 1, 0.055 | 1, 1, 0.99, 0.62 | 1, 0.92, 0.84, 0.055 | 1, 1, 1, 0.05 | 1, 1, 1, 0.5 |
| card | 1, 1, 1, 0.95 / 1, 1, 1, 0.075 | 1, 1, 0.995, 0.96 | 1, 0.92, 0.84, 0.075 | 1, 1, 1, 0.07 | 1, 1, 1, 0.86 |
| chip | white / 1, 1, 1, 0.1 | 1, 1, 0.99 | 1, 0.92, 0.84, 0.1 | 1, 1, 1, 0.1 | 1, 1, 1, 0.95 |
| edgeTop | 1, 1, 1, 0.95 / 1, 1, 1, 0.14 | 1, 1, 1, 0.95 | 1, 0.92, 0.82, 0.15 | 1, 1, 1, 0.18 | 1, 1, 1, 0.95 |
| edgeBottom | 0.8, 0.72, 1, 0.45 / 0.7, 0.55, 1, 0.16 | 0.76, 0.76, 0.8, 0.55 | 0.8, 0.6, 0.38, 0.18 | 0.75, 0.78, 0.84, 0.12 | 0.66, 0.72, 1, 0.5 |
| shadow | 0.42, 0.28, 0.66, 0.1 / 0, 0, 0, 0.35 | 0.3, 0.25, 0.18, 0.09 | 0, 0, 0, 0.4 | 0, 0, 0, 0.45 | 0.25, 0.32, 0.65, 0.1 |
| backdrop 1 | 0.99, 0.88, 0.97 / 0.16, 0.09, 0.22 | 0.99, 0.97, 0.93 | 0.17, 0.11, 0.09 | 0.11, 0.11, 0.12 | 0.88, 0.92, 1 |
| backdrop 2 | 0.93, 0.9, 1 / 0.11, 0.08, 0.2 | 0.96, 0.95, 0.92 | 0.13, 0.09, 0.075 | 0.08, 0.08, 0.09 | 0.91, 0.9, 0.99 |
| backdrop 3 | 0.87, 0.93, 1 / 0.07, 0.09, 0.19 | 0.93, 0.93, 0.92 | 0.09, 0.07, 0.06 | 0.05, 0.05, 0.06 | 0.95, 0.97, 1 |
| glows 1 | 0.91, 0.47, 0.98, 0.3 / 0.91, 0.47, 0.98, 0.22 | 0.98, 0.9, 0.78, 0.45 | 0.8, 0.55, 0.32, 0.2 | 0.7, 0.74, 0.8, 0.08 | 0.55, 0.72, 1, 0.35 |
| glows 2 | 0.62, 0.45, 0.99, 0.22 / 0.62, 0.45, 0.99, 0.2 | 0.86, 0.87, 0.91, 0.4 | 0.55, 0.32, 0.22, 0.22 | 0.55, 0.6, 0.68, 0.08 | 0.72, 0.64, 1, 0.3 |
| glows 3 | 0.45, 0.72, 1, 0.28 / 0.45, 0.72, 1, 0.16 | 0.95, 0.92, 0.86, 0.4 | 0.7, 0.5, 0.3, 0.12 | 0.8, 0.82, 0.86, 0.05 | 0.8, 0.9, 1, 0.45 |
| appearance | absent | aqua | dark aqua | dark aqua | aqua |
| accentText | 0.42, 0.18, 0.86 / 0.74, 0.64, 1 | 0.45, 0.33, 0.2 | 0.9, 0.72, 0.5 | absent | 0.22, 0.33, 0.8 |
)";

// The order is that of the table's columns: themes[column] is checked against cells[column + 2].
// Reordering one without the other would compare a theme with another theme's colours.
constexpr AppTheme themes[] = {AppTheme::Classic, AppTheme::Pearl, AppTheme::Espresso, AppTheme::Graphite, AppTheme::Mist};

// "0.8, 0.6, 0.38" or "1, 1, 1, 0.32" or "white".
QColor parseColor(QString text) {
    text = text.trimmed();
    if (text == "white") return QColor::fromRgbF(1, 1, 1);
    const QStringList parts = text.split(',');
    // A component missing from the list reads as 1, so a short cell never indexes past the end.
    const auto at = [&](int index) { return parts.value(index, "1").trimmed().toFloat(); };
    // Three components mean an opaque colour. "1, 1, 1, 0.32" has four parts and gets alpha 0.32,
    // while "0.8, 0.6, 0.38" gets 1.
    return QColor::fromRgbF(at(0), at(1), at(2), parts.size() > 3 ? at(3) : 1.0f);
}

// Both variants are set or both are empty, since parseCell fills them together. That is why the
// test can look at light alone to tell whether a role is absent.
struct Expected {
    std::optional<QColor> light, dark;  // none: the role is absent
};

Expected parseCell(const QString& cell) {
    const QString text = cell.trimmed();
    if (text == "absent") return {};
    // Without a slash the split gives a single part, which is both first and last, so one value
    // serves both schemes. "white / 0.08, 0.06, 0.14" gives white for light and the near-black for
    // dark.
    const QStringList variants = text.split('/');
    return {parseColor(variants.first()), parseColor(variants.last())};
}

// Turns a row's name into the palette's colour pair, so that the test can walk the table as text.
// A role the palette leaves out and a name nobody knows both come back empty, but the second also
// records a failure.
std::optional<AdaptiveColor> role(const Palette& palette, const QString& name) {
    // Pointers to members let one map, built on the first call, serve every palette passed in. A
    // new single-colour role needs an entry here, a row in the table and a higher count at the end
    // of the test.
    static const std::map<QString, AdaptiveColor Palette::*> single = {
        {"accent", &Palette::accent},     {"accent2", &Palette::accent2},       {"highlight", &Palette::highlight},
        {"cool", &Palette::cool},         {"onAccent", &Palette::onAccent},     {"ink", &Palette::ink},
        {"onInk", &Palette::onInk},       {"container", &Palette::container},   {"panel", &Palette::panel},
        {"card", &Palette::card},         {"chip", &Palette::chip},             {"edgeTop", &Palette::edgeTop},
        {"edgeBottom", &Palette::edgeBottom}, {"shadow", &Palette::shadow}};
    if (const auto found = single.find(name); found != single.end()) return palette.*(found->second);
    // The table numbers stops from 1 and the palette from 0: "backdrop 2" leaves "2" after its
    // nine-character prefix and reads stop 1. A name without a number would parse as 0, and the
    // unsigned subtraction would wrap to a huge index.
    if (name.startsWith("backdrop ")) return palette.backdrop.at(name.mid(9).toUInt() - 1);
    if (name.startsWith("glows ")) return palette.glows.at(name.mid(6).toUInt() - 1);
    if (name == "accentText") return palette.accentText;
    // This records a failure without leaving the function, so a value must still be returned
    // afterwards.
    ADD_FAILURE() << "unknown role " << name.toStdString();
    return std::nullopt;
}

TEST(Palette, EveryRoleOfEveryThemeInBothSchemes) {
    // Counts the colour cells really compared, so that a loop that skips rows or columns can't
    // pass unnoticed.
    int checked = 0;
    QStringList roles;
    for (const QString& line : QString(referenceTable).split('\n', Qt::SkipEmptyParts)) {
        const QStringList cells = line.split('|');
        // Fatal on purpose: the code below indexes cells up to 6, which a shorter row wouldn't
        // have.
        ASSERT_EQ(cells.size(), 8) << line.toStdString();
        const QString name = cells[1].trimmed();
        // This row holds scheme names rather than colours, so it is compared here and never
        // reaches parseCell. It counts as a role but adds nothing to the colour cells checked.
        if (name == "appearance") {
            for (int column = 0; column < 5; ++column) {
                const QString cell = cells[column + 2].trimmed();
                const auto expected = cell == "absent" ? std::nullopt
                                                       : std::optional(cell == "dark aqua" ? ColorScheme::Dark : ColorScheme::Light);
                EXPECT_EQ(palette(themes[column]).appearance, expected) << "appearance of column " << column;
                // hasOwnAppearance must agree with the palette: true exactly where the table names
                // an appearance, which is every theme but Classic.
                EXPECT_EQ(hasOwnAppearance(themes[column]), expected.has_value());
            }
            roles << name;
            continue;
        }
        roles << name;
        for (int column = 0; column < 5; ++column) {
            SCOPED_TRACE(name.toStdString() + " of " + std::string(rawValue(themes[column])));
            const Expected expected = parseCell(cells[column + 2]);
            const auto actual = role(palette(themes[column]), name);
            // Must stop the test on a mismatch. Past this line a present colour guarantees that
            // the expected one is present too, which the dereferences below rely on.
            ASSERT_EQ(actual.has_value(), expected.light.has_value());
            // Absent on both sides is a match, but there is nothing to compare and the cell isn't
            // counted.
            if (!actual) continue;
            EXPECT_TRUE(sameColor(actual->light, *expected.light, 0.001)) << "light";
            EXPECT_TRUE(sameColor(actual->dark, *expected.dark, 0.001)) << "dark";
            ++checked;
        }
    }
    // 14 single roles, 3 backdrop and 3 glow stops and the text accent (absent once), plus the
    // appearance: the 18 fields.
    EXPECT_EQ(roles.size(), 14 + 3 + 3 + 1 + 1);
    // 21 colour rows by 5 themes make 105 cells, less Graphite's absent accentText: 104.
    EXPECT_EQ(checked, (14 + 3 + 3 + 1) * 5 - 1);
}

// The wording is compared character for character, separators included, so a change to a title or
// subtitle needs the same change here.
TEST(Palette, ThemeFacts) {
    struct Case {
        AppTheme theme;
        const char* title;
        const char* subtitle;
    };
    const Case cases[] = {{AppTheme::Classic, "Classic", "Pastel · light or dark"},
                          {AppTheme::Pearl, "Pearl Glass", "Warm ivory · silver"},
                          {AppTheme::Espresso, "Espresso", "Deep brown · bronze"},
                          {AppTheme::Graphite, "Graphite", "Charcoal · cool silver"},
                          {AppTheme::Mist, "Mist Glass", "Blue · lavender · frost"}};
    for (const Case& c : cases) {
        EXPECT_EQ(title(c.theme), c.title);
        EXPECT_EQ(subtitle(c.theme), c.subtitle);
    }
}

TEST(Palette, LiveTokensFollowTheThemeAndTheScheme) {
    // ThemeCenter::shared() is one object for the whole process, so the test starts from a reset
    // look and puts it back at the end. Otherwise its themes would carry over into the tests that
    // run after it.
    resetLook();
    ThemeCenter& centre = ThemeCenter::shared();
    // Classic is the theme whose ink and card differ between light and dark, so the same two
    // tokens read under each setting show that they follow the scheme.
    centre.apply(AppTheme::Classic, AppAppearance::Dark);
    EXPECT_TRUE(sameColor(Theme::ink(), QColor::fromRgbF(0.97f, 0.96f, 1)));
    EXPECT_TRUE(sameColor(Theme::card(), QColor::fromRgbF(1, 1, 1, 0.075f)));
    centre.apply(AppTheme::Classic, AppAppearance::Light);
    EXPECT_TRUE(sameColor(Theme::ink(), QColor::fromRgbF(0.07f, 0.05f, 0.13f)));
    EXPECT_TRUE(sameColor(Theme::card(), QColor::fromRgbF(1, 1, 1, 0.95f)));

    // Graphite has no text accent: the accent stands in.
    centre.apply(AppTheme::Graphite, AppAppearance::System);
    // The expected colour is Graphite's accent in the table above.
    EXPECT_TRUE(sameColor(Theme::accentText(), QColor::fromRgbF(0.74f, 0.78f, 0.84f)));

    // Fixed colours and tool colours don't move with the theme.
    centre.apply(AppTheme::Espresso, AppAppearance::System);
    // The accent is checked first to show that Espresso really took effect. Without that, the
    // unchanged purple below would prove nothing.
    EXPECT_TRUE(sameColor(Theme::accent(), QColor::fromRgbF(0.8f, 0.6f, 0.38f)));
    EXPECT_TRUE(sameColor(Theme::brandPurple(), QColor::fromRgbF(0.49f, 0.23f, 0.93f)));

    centre.apply(AppTheme::Mist, AppAppearance::System);
    // Mist's highlight, accent2 and accent, in that order, run from the rectangle's top left
    // corner to its bottom right.
    const QLinearGradient gradient = Theme::accentGradient(QRectF(0, 0, 10, 10));
    // Fatal, because the lines below index three stops.
    ASSERT_EQ(gradient.stops().size(), 3);
    EXPECT_TRUE(sameColor(gradient.stops()[0].second, QColor::fromRgbF(0.66f, 0.58f, 0.98f)));
    EXPECT_TRUE(sameColor(gradient.stops()[1].second, QColor::fromRgbF(0.52f, 0.56f, 0.98f)));
    EXPECT_TRUE(sameColor(gradient.stops()[2].second, QColor::fromRgbF(0.3f, 0.42f, 0.9f)));
    EXPECT_EQ(gradient.start(), QPointF(0, 0));
    EXPECT_EQ(gradient.finalStop(), QPointF(10, 10));
    resetLook();
}

}  // namespace
}  // namespace quarrix
