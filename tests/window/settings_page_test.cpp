/*
 * Checks the settings page from its texts up to real clicks in a window. LookingState joins an
 * AppState to the real applyLook, so a changed option reaches ThemeCenter and the window, while
 * fakeServices replaces the installed actions, the desktop session and the versions with values
 * the tests control. A theme change makes MainWindow rebuild its content, so tests that use a
 * window must wait for the new page and fetch its pointer again.
 */
#include "look/option_controls.h"
#include "window/settings_page.h"

#include "app/extension_probe.h"
#include "look/theme_center.h"
#include "look/theme_picker.h"
#include "support/app_fakes.h"
#include "window/main_column.h"
#include "window/main_window.h"
#include "window/settings_controls.h"

#include <QTest>

#include <gtest/gtest.h>

namespace quarrix {
namespace {

using testing::pumpUntil;

// A state whose option changes apply the look for real, as the program's do.
struct LookingState {
    // Declared before the state, so it is destroyed after the AppState that uses its services.
    testing::Fakes fakes;
    std::unique_ptr<AppState> state;
    LookingState() {
        // Comes first, because Qt needs its application object before any widget is made.
        testing::ensureApplication();
        AppServices services = fakes.services();
        // Puts the real function in place of the fake service; the call inside the lambda is to
        // the free function of the same name.
        services.applyLook = [](const ToolOptions& options) { applyLook(options); };
        state = std::make_unique<AppState>(std::move(services));
        // Brings ThemeCenter in line with the starting options, so the test doesn't begin in
        // whatever look was set before.
        applyLook(state->options());
    }
    // Puts the shared look back for later tests, also when a failed ASSERT ends the test early.
    ~LookingState() { ThemeCenter::shared().apply(AppTheme::Classic, AppAppearance::System); }
};

// The actions as a folder that may refuse writes.
struct FakeActions {
    bool installed = false;
    bool writable = true;
    // Every request in order, including those the folder refused.
    std::vector<bool> asked;
};

// The callbacks share ownership of the actions, so the test can look into them and change them
// while the page holds the services.
SettingsServices fakeServices(std::shared_ptr<FakeActions> actions, DesktopSession session = {}) {
    SettingsServices services;
    services.actionsInstalled = [actions] { return actions->installed; };
    services.setActionsInstalled = [actions](bool wanted) {
        // Answers with what is installed afterwards, not with what was wanted: asked to remove
        // while not writable, it still returns true.
        actions->asked.push_back(wanted);
        if (actions->writable) actions->installed = wanted;
        return actions->installed;
    };
    services.session = session;
    services.programVersion = QStringLiteral("0.1.0");
    services.encoderVersion = "3.100";
    return services;
}

// The item's rectangle is in the picker's coordinates, but the click must go to the child widget
// lying there, so the point is converted to that child's own coordinates.
void clickItem(ThemePicker* picker, AppTheme theme) {
    const QPoint centre = picker->itemRect(theme).center();
    QWidget* target = picker->childAt(centre);
    ASSERT_NE(target, nullptr);
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->mapFrom(picker, centre));
}

// Averages the lightness, from 0 for black to 1 for white, over every seventh pixel in both
// directions, which is enough to tell a light window from a dark one. The image must not be empty,
// as the sum is divided by the number of samples.
double meanLightness(const QImage& image) {
    double sum = 0;
    int count = 0;
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7, ++count) sum += QColor(image.pixel(x, y)).lightnessF();
    return sum / count;
}

TEST(SettingsTexts, AppearanceIsOffWhileTheThemeHasItsOwnLook) {
    // The greyed choice shows the theme's own look, whatever was chosen under Classic (Dark here).
    const std::tuple<AppTheme, bool, const char*, AppAppearance> cases[] = {
        {AppTheme::Classic, true, "", AppAppearance::Dark},
        {AppTheme::Pearl, false, "Pearl Glass has its own look. Choose Classic to pick light or dark.", AppAppearance::Light},
        {AppTheme::Espresso, false, "Espresso has its own look. Choose Classic to pick light or dark.", AppAppearance::Dark},
        {AppTheme::Graphite, false, "Graphite has its own look. Choose Classic to pick light or dark.", AppAppearance::Dark},
        {AppTheme::Mist, false, "Mist Glass has its own look. Choose Classic to pick light or dark.", AppAppearance::Light},
    };
    for (const auto& [theme, enabled, tooltip, shown] : cases) {
        EXPECT_EQ(SettingsTexts::appearanceEnabled(theme), enabled);
        EXPECT_EQ(SettingsTexts::appearanceTooltip(theme), tooltip);
        // The chosen appearance passed in is Dark each time, so Light for Pearl and Mist can only
        // come from the theme.
        EXPECT_EQ(SettingsTexts::shownAppearance(theme, AppAppearance::Dark), shown) << tooltip;
    }
}

TEST(SettingsTexts, VersionEncoderAndTheToggleCommandHint) {
    EXPECT_EQ(SettingsTexts::version("0.1.0"), "Version 0.1.0");
    // An empty version falls back to 1.0.
    EXPECT_EQ(SettingsTexts::version(""), "Version 1.0");
    EXPECT_EQ(SettingsTexts::encoderRow(std::string("3.100")), "MP3 encoding: LAME 3.100");
    EXPECT_EQ(SettingsTexts::encoderRow(std::nullopt), "MP3 encoding: LAME 3.100");
    // An encoder that reports nothing or "?" is shown with the same fallback version, 3.100.
    EXPECT_EQ(SettingsTexts::encoderRow(std::string("?")), "MP3 encoding: LAME 3.100");
    // The first flag decides whether there is a hint at all, the second whether it mentions Custom
    // Shortcuts.
    EXPECT_FALSE(SettingsTexts::toggleCommandHint({false, true}).has_value());
    const QString gnome = *SettingsTexts::toggleCommandHint({true, true});
    EXPECT_TRUE(gnome.contains("**quarrix --toggle-pause**"));
    EXPECT_TRUE(gnome.contains("Custom Shortcuts"));
    EXPECT_FALSE(SettingsTexts::toggleCommandHint({true, false})->contains("Custom Shortcuts"));
    // Double asterisks become bold, while angle brackets in the text are escaped so that they are
    // shown and not read as tags.
    EXPECT_EQ(captionMarkup("The **Quarrix ▸** <menu>"), "The <b>Quarrix ▸</b> &lt;menu&gt;");
}

TEST(SettingsPage, TheEspressoSwatchRepaintsTheWindowAndTurnsAppearanceOff) {
    LookingState state;
    MainWindow window(*state.state);
    window.setSettingsServices(fakeServices(std::make_shared<FakeActions>()));
    window.resize(MainWindow::defaultSize);
    window.show();
    window.showSettings();
    ASSERT_NE(window.settingsPage(), nullptr);
    // The settings page takes the place of the main column, so only one of the two exists at a
    // time.
    EXPECT_EQ(window.mainColumn(), nullptr);
    // Measured before the theme changes, as the mark that the dark window must fall below by at
    // least 0.2.
    const double classicLight = meanLightness(window.grab().toImage());

    clickItem(window.settingsPage()->themePicker(), AppTheme::Espresso);
    EXPECT_EQ(state.state->options().theme, AppTheme::Espresso);
    EXPECT_EQ(ThemeCenter::shared().theme(), AppTheme::Espresso);
    // The window is rebuilt in the new theme: wait for the rebuilt page, whatever the machine's pace.
    ASSERT_TRUE(testing::pumpUntil([&] {
        SettingsPage* rebuilt = window.settingsPage();
        return rebuilt && rebuilt->themePicker()->selectedTheme() == AppTheme::Espresso &&
               !rebuilt->appearancePicker()->isEnabled();
    }));
    // The rebuild replaces the page, so the pointer is fetched afresh instead of kept from before
    // the click.
    SettingsPage* page = window.settingsPage();
    ASSERT_NE(page, nullptr) << "the page stays after the window is rebuilt in the new theme";
    EXPECT_EQ(page->themePicker()->selectedTheme(), AppTheme::Espresso);
    EXPECT_FALSE(page->appearancePicker()->isEnabled());
    EXPECT_EQ(page->appearancePicker()->toolTip(), "Espresso has its own look. Choose Classic to pick light or dark.");
    // The rebuilt content is laid out on a later turn of the event loop: wait for the dark window.
    EXPECT_TRUE(testing::pumpUntil([&] { return meanLightness(window.grab().toImage()) < classicLight - 0.2; }))
        << "Espresso is dark";

    // After this click the page is replaced once more, so the checks below ask the window again
    // and leave the old pointer alone.
    clickItem(page->themePicker(), AppTheme::Classic);
    ASSERT_TRUE(testing::pumpUntil([&] {
        SettingsPage* rebuilt = window.settingsPage();
        return rebuilt && rebuilt->appearancePicker()->isEnabled();
    }));
    EXPECT_TRUE(window.settingsPage()->appearancePicker()->isEnabled());
    EXPECT_TRUE(window.settingsPage()->appearancePicker()->toolTip().isEmpty());

    window.showSettings(false);
    EXPECT_EQ(window.settingsPage(), nullptr);
    ASSERT_NE(window.mainColumn(), nullptr);
    ASSERT_NE(window.mainColumn()->recentSection(), nullptr);
}

// Finds a switch by its accessible name, which has to match the label exactly. Gives null when
// there is none, so callers check before use.
SwitchButton* switchNamed(QWidget& page, const QString& label) {
    for (SwitchButton* button : page.findChildren<SwitchButton*>())
        if (button->accessibleName() == label) return button;
    return nullptr;
}

TEST(SettingsPage, SwitchesWriteTheOptionsBothWays) {
    LookingState state;
    // The page stands without a MainWindow that would rebuild it, so the switch pointers found
    // here serve for the whole test.
    SettingsPage page(*state.state, fakeServices(std::make_shared<FakeActions>()));
    SwitchButton* reveal = switchNamed(page, SettingsTexts::revealToggle());
    SwitchButton* glass = switchNamed(page, QStringLiteral("Glass look"));
    SwitchButton* activity = switchNamed(page, SettingsTexts::activityToggle());
    SwitchButton* tray = switchNamed(page, SettingsTexts::trayIconToggle());
    ASSERT_TRUE(reveal && glass && activity && tray);
    // All four start switched on, so each click below turns one off.
    EXPECT_TRUE(reveal->isChecked() && glass->isChecked() && activity->isChecked() && tray->isChecked());
    reveal->click();
    EXPECT_FALSE(state.state->options().revealWhenDone);
    activity->click();
    tray->click();
    EXPECT_FALSE(state.state->options().showNotchActivity);
    EXPECT_FALSE(state.state->options().showMenuBarIconWhenIdle);
    // The other direction: the options change from outside and the switches have to follow.
    state.state->updateOptions([](ToolOptions& options) {
        options.revealWhenDone = true;
        options.glassUI = false;
    });
    EXPECT_TRUE(reveal->isChecked()) << "a change elsewhere shows here";
    EXPECT_FALSE(glass->isChecked());
    // Counting from 0, segment 2 is Dark. The click counts only while the theme is Classic, as the
    // picker is disabled under the others.
    QTest::mouseClick(page.appearancePicker(), Qt::LeftButton, {}, page.appearancePicker()->segmentRect(2).center());
    EXPECT_EQ(state.state->options().appearance, AppAppearance::Dark);
}

TEST(SettingsPage, TheActionsSwitchShowsWhatIsReallyInstalled) {
    LookingState state;
    auto actions = std::make_shared<FakeActions>();
    SettingsPage page(*state.state, fakeServices(actions));
    SettingsToggle* toggle = page.actionsToggle();
    EXPECT_FALSE(toggle->button()->isChecked());
    EXPECT_TRUE(actions->asked.empty()) << "opening the page writes nothing";

    toggle->button()->click();
    EXPECT_TRUE(toggle->button()->isChecked());
    EXPECT_TRUE(actions->installed);
    // The page is never shown here, so isVisible would be false either way; isHidden tells whether
    // the note itself was hidden.
    EXPECT_TRUE(page.actionsNote()->isHidden());

    // From here the folder refuses changes: the request to remove is recorded, but the actions
    // stay installed.
    actions->writable = false;
    toggle->button()->click();
    // Exactly two requests: setting the switch back after the refusal must not send a third.
    EXPECT_EQ(actions->asked, (std::vector<bool>{true, false}));
    EXPECT_TRUE(toggle->button()->isChecked()) << "the removal failed: the actions are still there";
    EXPECT_FALSE(page.actionsNote()->isHidden());
    EXPECT_TRUE(page.actionsNote()->accessibleName().startsWith("Couldn’t remove"));

    // Once the folder can be written again, the same click succeeds and the note about the failure
    // goes away.
    actions->writable = true;
    toggle->button()->click();
    EXPECT_FALSE(toggle->button()->isChecked());
    EXPECT_TRUE(page.actionsNote()->isHidden());
}

TEST(SettingsPage, TheToggleCommandHintIsShownOnlyOnWayland) {
    LookingState state;
    // The second flag alone brings no hint; the first has to be set. The caption is looked up by
    // its object name, so that name has to stay the same in the page.
    SettingsPage x11(*state.state, fakeServices(std::make_shared<FakeActions>(), {false, true}));
    EXPECT_EQ(x11.findChild<Caption*>("toggleCommandHint"), nullptr);
    SettingsPage wayland(*state.state, fakeServices(std::make_shared<FakeActions>(), {true, true}));
    ASSERT_NE(wayland.findChild<Caption*>("toggleCommandHint"), nullptr);
    EXPECT_TRUE(wayland.findChild<Caption*>("toggleCommandHint")->accessibleName().contains("quarrix --toggle-pause"));
}

}  // namespace
}  // namespace quarrix
