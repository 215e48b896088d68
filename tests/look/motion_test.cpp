// The motion rules: hover scales and animations give way to the desktop's reduce-motion wish,
// and the theme picker's swatches still lift their shadow when they may not grow.
#include "look/motion.h"
#include "look/theme_picker.h"
#include "look_test_support.h"

#include <QAbstractButton>
#include <QTest>
#include <QVariantAnimation>

namespace quarrix {
namespace {

using testing::resetLook;
using testing::setReduceMotion;

TEST(Motion, HoverScaleAndGentleFollowReduceMotion) {
    resetLook();
    const Animation fade = Animation::easeOut(300);
    struct Case {
        bool reduced;
        bool hovering;
        qreal scale;
        qreal expected;
    };
    // Growth needs both hovering and full motion. The last three cases are not hovering and must
    // give 1.0 whatever the scale, even for one below 1.
    const Case cases[] = {{false, true, 1.06, 1.06}, {true, true, 1.06, 1.0}, {false, false, 1.06, 1.0},
                          {false, false, 0.5, 1.0},  {true, false, 2.0, 1.0}};
    for (const Case& c : cases) {
        setReduceMotion(c.reduced);
        EXPECT_EQ(Motion::reduced(), c.reduced);
        EXPECT_DOUBLE_EQ(Motion::hoverScale(c.hovering, c.scale), c.expected);
        EXPECT_EQ(Motion::gentle(fade).has_value(), !c.reduced);
    }
    // The last case left motion reduced, in which gentle() returns nothing, so it has to be
    // allowed again before the result is dereferenced.
    setReduceMotion(false);
    EXPECT_EQ(Motion::gentle(fade)->durationMs, 300);
    EXPECT_FALSE(Motion::gentle(std::nullopt).has_value());
}

TEST(Motion, AnimateJumpsWithoutAnAnimation) {
    resetLook();
    QVariantAnimation value;
    value.setStartValue(0.0);
    value.setEndValue(0.0);
    // With no animation the value must be at its target when the call returns; no event loop runs
    // before the check.
    Motion::animate(value, 1.0, std::nullopt);
    EXPECT_DOUBLE_EQ(value.currentValue().toReal(), 1.0);
    Motion::animate(value, 0.25, Animation::easeOut(10));
    // Checked straight after the call, before any event is handled, so the 10 ms animation cannot
    // have ended yet. QTRY_COMPARE then runs the event loop until it has.
    EXPECT_EQ(value.state(), QAbstractAnimation::Running);
    QTRY_COMPARE(value.state(), QAbstractAnimation::Stopped);
    EXPECT_DOUBLE_EQ(value.currentValue().toReal(), 0.25);
}

TEST(ThemePicker, HoverGrowsTheSwatchOnlyWhenMotionIsAllowed) {
    for (const bool reduced : {true, false}) {
        SCOPED_TRACE(reduced ? "reduced motion" : "full motion");
        resetLook();
        setReduceMotion(reduced);
        ThemePicker picker(AppTheme::Classic);
        picker.resize(picker.sizeHint());
        picker.show();
        QTest::mouseMove(&picker, picker.itemRect(AppTheme::Espresso).center());
        EXPECT_EQ(picker.hoveredTheme(), AppTheme::Espresso);
        // The radius moves from 4 at rest to 10 under the mouse, possibly over some time, so it is
        // waited for. It must get there with reduced motion too; the scale is read once the shadow
        // has settled.
        QTRY_COMPARE(picker.swatchShadowRadius(AppTheme::Espresso), 10.0);
        EXPECT_DOUBLE_EQ(picker.swatchScale(AppTheme::Espresso), reduced ? 1.0 : 1.03);
        EXPECT_DOUBLE_EQ(picker.swatchShadowRadius(AppTheme::Classic), 4.0);

        // Straight to the neighbour: the neighbour keeps the hover.
        QTest::mouseMove(&picker, picker.itemRect(AppTheme::Graphite).center());
        EXPECT_EQ(picker.hoveredTheme(), AppTheme::Graphite);
        // The swatch left behind has to drop back to 4 although the mouse never left the picker
        // itself.
        QTRY_COMPARE(picker.swatchShadowRadius(AppTheme::Espresso), 4.0);
    }
    resetLook();
}

TEST(ThemePicker, ClickReportsTheThemeThroughAnAccessibleButton) {
    resetLook();
    ThemePicker picker(AppTheme::Classic);
    picker.resize(picker.sizeHint());
    std::vector<AppTheme> chosen;
    QObject::connect(&picker, &ThemePicker::themeChosen, [&chosen](AppTheme theme) { chosen.push_back(theme); });
    // childAt() gives null where there is no child, and qobject_cast passes null on, so a point
    // between items yields null instead of a crash.
    const auto itemAt = [&picker](QPoint point) { return qobject_cast<QAbstractButton*>(picker.childAt(point)); };
    QAbstractButton* mist = itemAt(picker.itemRect(AppTheme::Mist).center());
    ASSERT_TRUE(mist);
    EXPECT_EQ(mist->accessibleName(), "Mist Glass theme");
    EXPECT_FALSE(mist->isChecked());
    QTest::mouseClick(mist, Qt::LeftButton);
    QTest::mouseClick(mist, Qt::LeftButton);  // the selected one again: reported, still checked
    EXPECT_EQ(itemAt(picker.itemRect(AppTheme::Classic).center() + QPoint(65, 0)), nullptr);  // between items
    // Both clicks are reported, the second on a theme already selected. The stray point beside
    // Classic was only looked up, not clicked, and adds nothing.
    EXPECT_EQ(chosen, (std::vector{AppTheme::Mist, AppTheme::Mist}));
    EXPECT_EQ(picker.selectedTheme(), AppTheme::Mist);
    EXPECT_TRUE(mist->isChecked());
    // Selecting Mist has to uncheck the swatch that was selected at the start, so that one theme
    // at a time is marked.
    EXPECT_FALSE(itemAt(picker.itemRect(AppTheme::Classic).center())->isChecked());

    // Swatches of themes with their own appearance ignore the window's scheme.
    EXPECT_EQ(swatchScheme(AppTheme::Espresso, ColorScheme::Light), ColorScheme::Dark);
    EXPECT_EQ(swatchScheme(AppTheme::Graphite, ColorScheme::Light), ColorScheme::Dark);
    EXPECT_EQ(swatchScheme(AppTheme::Pearl, ColorScheme::Dark), ColorScheme::Light);
    EXPECT_EQ(swatchScheme(AppTheme::Mist, ColorScheme::Dark), ColorScheme::Light);
    // Classic has no fixed appearance, so the scheme passed in comes back unchanged, dark or
    // light.
    EXPECT_EQ(swatchScheme(AppTheme::Classic, ColorScheme::Dark), ColorScheme::Dark);
    EXPECT_EQ(swatchScheme(AppTheme::Classic, ColorScheme::Light), ColorScheme::Light);
}

}  // namespace
}  // namespace quarrix
