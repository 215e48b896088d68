// Applying themes: the application appearance each theme and setting give, what is announced,
// and what a window root rebuilds (a new theme) or keeps (light and dark only, or no change).
#include "catalog/tool_options.h"
#include "look/alert.h"
#include "look/follows_theme.h"
#include "look/option_controls.h"
#include "look/theme.h"
#include "look/theme_center.h"
#include "look/themed_label.h"
#include "look_test_support.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>

namespace quarrix {
namespace {

using testing::resetLook;
using testing::setSystemDark;

// Only Classic heeds the setting; the other themes give their own appearance whatever is asked
// for, so Pearl set to Dark is still light. Every case runs under a light and a dark desktop.
TEST(ThemeCenter, ApplicationAppearanceOfEveryThemeAndSetting) {
    struct Case {
        AppTheme theme;
        AppAppearance setting;
        std::optional<ColorScheme> appearance;  // none: follows the desktop
    };
    const auto L = ColorScheme::Light, D = ColorScheme::Dark;
    const Case cases[] = {
        {AppTheme::Classic, AppAppearance::System, std::nullopt}, {AppTheme::Classic, AppAppearance::Light, L},
        {AppTheme::Classic, AppAppearance::Dark, D},              {AppTheme::Pearl, AppAppearance::System, L},
        {AppTheme::Pearl, AppAppearance::Dark, L},                {AppTheme::Mist, AppAppearance::System, L},
        {AppTheme::Mist, AppAppearance::Dark, L},                 {AppTheme::Espresso, AppAppearance::System, D},
        {AppTheme::Espresso, AppAppearance::Light, D},            {AppTheme::Graphite, AppAppearance::System, D},
        {AppTheme::Graphite, AppAppearance::Light, D},
    };
    for (const bool desktopDark : {false, true}) {
        resetLook();
        setSystemDark(desktopDark);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(rawValue(c.theme)) + " with " + std::string(rawValue(c.setting)));
            // The cases follow one another without a reset, so each must also fully replace what
            // the one before it left.
            ThemeCenter::shared().apply(c.theme, c.setting);
            EXPECT_EQ(ThemeCenter::shared().applicationAppearance(), c.appearance);
            // The desktop decides only where no appearance is forced. Classic with System is dark
            // under a dark desktop, while Pearl stays light under both.
            const ColorScheme expected = c.appearance.value_or(desktopDark ? D : L);
            EXPECT_EQ(ThemeCenter::shared().colorScheme(), expected);
            EXPECT_EQ(Theme::scheme(), expected);
        }
    }
    resetLook();
}

TEST(ThemeCenter, AnnouncesOnlyRealChanges) {
    resetLook();
    ThemeCenter& centre = ThemeCenter::shared();
    // The spies are made after the reset, so that whatever it announces isn't counted.
    QSignalSpy themes(&centre, &ThemeCenter::themeChanged);
    QSignalSpy schemes(&centre, &ThemeCenter::colorSchemeChanged);
    QSignalSpy colours(&centre, &ThemeCenter::coloursChanged);

    centre.apply(AppTheme::Classic, AppAppearance::System);  // what is already current
    EXPECT_EQ(themes.count(), 0);
    EXPECT_EQ(schemes.count(), 0);
    EXPECT_EQ(colours.count(), 0);

    centre.apply(AppTheme::Classic, AppAppearance::Dark);  // appearance alone
    EXPECT_EQ(themes.count(), 0);
    ASSERT_EQ(schemes.count(), 1);
    // takeFirst also removes the signal it reads, so the spy's count starts again from zero.
    EXPECT_EQ(schemes.takeFirst().at(0).value<ColorScheme>(), ColorScheme::Dark);
    EXPECT_EQ(colours.count(), 1);

    centre.apply(AppTheme::Espresso, AppAppearance::Light);  // a new theme, announced once
    ASSERT_EQ(themes.count(), 1);
    // Classic was already dark and Espresso is dark too, yet the colours are announced again: a
    // new theme changes them even when the scheme stays the same.
    EXPECT_EQ(colours.count(), 2);
    EXPECT_EQ(themes.takeFirst().at(0).value<AppTheme>(), AppTheme::Espresso);
    EXPECT_EQ(centre.theme(), AppTheme::Espresso);
    // The light variant can be read although Espresso is a dark theme, because its accent is the
    // same in both schemes.
    EXPECT_TRUE(testing::sameColor(Palette::current().accent.light, QColor::fromRgbF(0.8f, 0.6f, 0.38f)));

    // Back to classic following the desktop: no forced appearance any more, and the desktop's
    // own preference rules live.
    centre.apply(AppTheme::Classic, AppAppearance::System);
    EXPECT_EQ(centre.applicationAppearance(), std::nullopt);
    // Returning to Classic may itself have announced changes. Clearing the spies leaves only what
    // the desktop's switch causes.
    schemes.clear();
    colours.clear();
    setSystemDark(true);
    EXPECT_EQ(schemes.count(), 1);
    EXPECT_EQ(colours.count(), 1);
    EXPECT_EQ(centre.colorScheme(), ColorScheme::Dark);

    // A theme with its own appearance ignores the desktop.
    centre.apply(AppTheme::Pearl, AppAppearance::System);
    // Going from dark Classic to light Pearl is a change of scheme of its own, so it is cleared
    // before the desktop is switched.
    schemes.clear();
    // Switched both ways, so that neither direction can slip through to a theme that fixes its own
    // appearance.
    setSystemDark(false);
    setSystemDark(true);
    EXPECT_EQ(schemes.count(), 0);
    EXPECT_EQ(centre.colorScheme(), ColorScheme::Light);
    resetLook();
}

// Mist with Dark is chosen because the two disagree: the light result shows that the theme's own
// appearance wins over the record's setting by this route as well.
TEST(ThemeCenter, ApplyLookTakesTheRecordsThemeAndAppearance) {
    resetLook();
    ToolOptions options;
    options.theme = AppTheme::Mist;
    options.appearance = AppAppearance::Dark;
    applyLook(options);
    EXPECT_EQ(ThemeCenter::shared().theme(), AppTheme::Mist);
    EXPECT_EQ(ThemeCenter::shared().colorScheme(), ColorScheme::Light);
    resetLook();
}

// An alert stays open while the theme changes under it (the quit alert over the settings page),
// and no window root rebuilds it: its labels and fields must look their colours up again.
TEST(ThemeCenter, WidgetsOutsideARebuiltRootTakeTheNewThemesColours) {
    struct Step {
        const char* name;
        AppTheme theme;
        AppAppearance appearance;
    };
    // The order matters: each step starts from the look the one before it left, the first from the
    // reset look.
    const Step steps[] = {
        {"light to a dark theme", AppTheme::Espresso, AppAppearance::System},
        {"dark to a light theme", AppTheme::Pearl, AppAppearance::System},
        {"light and dark only", AppTheme::Classic, AppAppearance::Dark},
        {"dark to a dark theme", AppTheme::Graphite, AppAppearance::System},
    };
    resetLook();
    Alert alert(QStringLiteral("Quit Quarrix?"), QStringLiteral("A job is running."), {QStringLiteral("Quit")});
    auto* field = new NumberField(80);
    alert.addAccessory(field);
    // A note turned into a warning after it was made stays one through every change.
    auto* note = new ThemedLabel(QStringLiteral("Couldn’t add the actions."), QFont(), TextStyle::Secondary);
    // Set after construction, so that the label has a first style it could wrongly fall back to
    // when the theme changes.
    note->setTextStyle(TextStyle::Warning);
    alert.addAccessory(note);
    // Gathered only after both accessories are added, since findChildren sees just the alert's
    // descendants at that moment. The same label objects are then followed through every step.
    const QList<ThemedLabel*> labels = alert.findChildren<ThemedLabel*>();
    // Also keeps the loop below from passing over an empty list.
    ASSERT_EQ(labels.size(), 3);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        ThemeCenter::shared().apply(step.theme, step.appearance);
        for (const ThemedLabel* label : labels)
            EXPECT_TRUE(testing::sameColor(label->palette().color(QPalette::WindowText), textColor(label->textStyle())));
        // The expected colour is looked up after the theme is applied, so the steps need no
        // colours of their own.
        EXPECT_TRUE(testing::sameColor(field->editor()->palette().color(QPalette::Text), Theme::primary()));
        // The loop above trusts each label's own style, so a note that slipped back to Secondary
        // would still pass there. Comparing with the orange directly catches that.
        EXPECT_TRUE(testing::sameColor(note->palette().color(QPalette::WindowText), Theme::statusOrange()));
    }
    resetLook();
}

TEST(FollowsTheme, RebuildsOnAThemeChangeAndKeepsContentOtherwise) {
    resetLook();
    // The builder holds this by reference and runs again on each rebuild, so it is declared before
    // the root and outlives it.
    int built = 0;
    FollowsTheme root([&built] { return new QLabel(QString::number(++built)); });
    // The check below shows that the first content is built along with the root, before any theme
    // is applied.
    QPointer<QWidget> first = root.content();
    ASSERT_TRUE(first);

    struct Step {
        const char* name;
        AppTheme theme;
        AppAppearance appearance;
        bool rebuilds;
    };
    // Run in order, each from the look before it. Graphite going from Light to Dark keeps its
    // content because the theme is the same, while going back to Classic builds anew.
    const Step steps[] = {
        {"same theme again", AppTheme::Classic, AppAppearance::System, false},
        {"appearance only", AppTheme::Classic, AppAppearance::Dark, false},
        {"appearance back", AppTheme::Classic, AppAppearance::Light, false},
        {"new theme", AppTheme::Graphite, AppAppearance::Light, true},
        {"same theme, other setting", AppTheme::Graphite, AppAppearance::Dark, false},
        {"back to classic", AppTheme::Classic, AppAppearance::System, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Kept only to compare addresses. A rebuild may have deleted the widget, so it must not be
        // dereferenced after apply.
        QWidget* before = root.content();
        const int builtBefore = built;
        ThemeCenter::shared().apply(step.theme, step.appearance);
        EXPECT_EQ(root.content() != before, step.rebuilds);
        // Exactly one build for each new theme. Comparing pointers alone would miss a root that
        // built twice and kept the last.
        EXPECT_EQ(built - builtBefore, step.rebuilds ? 1 : 0);
        // New content must be made a child of the root, which then shows it and deletes it with
        // itself.
        EXPECT_EQ(root.content()->parentWidget(), &root);
    }
    resetLook();
}

}  // namespace
}  // namespace quarrix
