/*
 * Drives the real OptionsPanel widget with simulated typing, clicks and drags, and compares what
 * it shows with what ends up in the options of an AppState. A control writes to the state, and a
 * change in the state comes back to the panel, which either updates its widgets in place or
 * rebuilds them when rows come and go; builds() counts the rebuilds. Widget pointers therefore
 * hold only until the next rebuild. The last two tests go further, through stored settings into a
 * second AppState and through the main window into the processing engine.
 */
#include "window/options_panel.h"

#include "app/real_services.h"
#include "platform/defaults/defaults.h"
#include "support/app_fakes.h"
#include "support/scoped_environment.h"
#include "support/temp_folder.h"
#include "window/main_column.h"
#include "window/estimate_card.h"
#include "window/main_window.h"
#include "look/option_controls.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace quarrix {
namespace {

using testing::FakeState;
using testing::pumpUntil;

// What a user does with a number field: select its text, type, press Return.
void typeInto(OptionsPanel& panel, const std::string& field, const QString& text) {
    // The cast gives null both when the field isn't on the panel and when its control is of
    // another type. The ASSERT then ends only this helper, so a caller has to check the stored
    // value itself.
    auto* number = qobject_cast<NumberField*>(panel.controlFor(field));
    ASSERT_TRUE(number) << field;
    QLineEdit* editor = number->editor();
    editor->setFocus();
    // With the old text selected, the first key replaces it; otherwise the digits would be added
    // to the number already there.
    editor->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
}

QString shownText(OptionsPanel& panel, const std::string& field) {
    // Has no null check: the field must be on the panel now and be a number field.
    return qobject_cast<NumberField*>(panel.controlFor(field))->editor()->text();
}

class OptionsPanelTest : public ::testing::Test {
protected:
    // The default locale is shared by the whole process. It is fixed here so that "1,500" reads
    // the same on each machine, and put back to the system's afterwards, even when a test has
    // switched it to German.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }
};

TEST_F(OptionsPanelTest, NumberFieldsReadTheLocaleAndClampOnCommit) {
    FakeState state;
    state->setSelectedTool(Tool::Resize);
    const OptionsCapabilities capabilities;
    OptionsPanel panel(*state.state, &capabilities);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    EXPECT_EQ(shownText(panel, "resizePixels"), "1,920");
    EXPECT_EQ(panel.controlFor("resizePixels")->toolTip(), "1–30,000 px");

    struct Case {
        const char* typed;
        std::int64_t stored;
        const char* shown;
    };
    // The order matters, because the cases share one panel: "abc" can't be parsed and leaves the 1
    // that the case before it stored. Numbers out of range move to the nearest bound, so 0 becomes
    // 1 and 99999 becomes 30000.
    const Case cases[] = {
        {"1,500", 1500, "1,500"}, {"0", 1, "1"}, {"abc", 1, "1"}, {"99999", 30000, "30,000"}, {"800", 800, "800"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        typeInto(panel, "resizePixels", QString::fromUtf8(c.typed));
        EXPECT_EQ(state->options().resizePixels, c.stored);
        EXPECT_EQ(shownText(panel, "resizePixels"), c.shown);
    }

    // Changed while the panel is open, so the field has to use the locale in force when the text
    // is committed, not the one it was built with.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    typeInto(panel, "resizePixels", QStringLiteral("1.500"));
    EXPECT_EQ(state->options().resizePixels, 1500);

    // The percentage is a value of its own, with its own range.
    state->updateOptions([](ToolOptions& options) { options.resizeMode = ResizeMode::Percent; });
    // The field can be looked up straight away because the panel has already followed the change
    // of mode, with no event loop run in between.
    typeInto(panel, "resizePercent", QStringLiteral("0"));
    EXPECT_EQ(state->options().resizePercent, 1);
    EXPECT_EQ(state->options().resizePixels, 1500);

    state->setSelectedTool(Tool::Compress);
    typeInto(panel, "compressMaxSide", QStringLiteral("10"));
    EXPECT_EQ(state->options().compressMaxSide, 16);
}

TEST_F(OptionsPanelTest, ValuesChangeInPlaceAndRowsThatComeAndGoRebuild) {
    FakeState state;
    state->setSelectedTool(Tool::Convert);
    const OptionsCapabilities capabilities;
    OptionsPanel panel(*state.state, &capabilities);
    panel.show();
    // Later counts are compared with this one, so it doesn't matter how many builds the setup
    // took.
    const int builds = panel.builds();
    EXPECT_EQ(panel.controlFor("convertQuality"), nullptr) << "PNG takes no quality";

    auto* format = qobject_cast<SegmentedControl*>(panel.controlFor("convertFormat"));
    ASSERT_TRUE(format);
    QTest::mouseClick(format, Qt::LeftButton, {}, format->segmentRect(1).center());  // JPG
    EXPECT_EQ(state->options().convertFormat, ImageFormat::Jpg);
    // Going from PNG to JPG adds the quality row, which must cost exactly one rebuild.
    EXPECT_EQ(panel.builds(), builds + 1);
    auto* slider = qobject_cast<Slider*>(panel.controlFor("convertQuality"));
    ASSERT_TRUE(slider);

    // Dragging the slider writes each step and keeps the same slider under the pointer.
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(slider->width() / 2, slider->height() / 2));
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(slider->width() / 2, slider->height() / 2));
    EXPECT_DOUBLE_EQ(state->options().convertQuality, 0.55);
    EXPECT_EQ(panel.controlFor("convertQuality"), slider);
    EXPECT_EQ(panel.builds(), builds + 1);

    // Looked up after the rebuild, since a pointer from before it might lead to a deleted widget.
    auto* keep = qobject_cast<ToggleButton*>(panel.controlFor("keepMetadata"));
    keep->click();
    EXPECT_FALSE(state->options().keepMetadata);
    EXPECT_FALSE(keep->isChecked());

    // A change from elsewhere shows at once.
    state->updateOptions([](ToolOptions& options) { options.keepMetadata = true; });
    EXPECT_TRUE(keep->isChecked());
    state->setSelectedTool(Tool::VideoToGIF);
    EXPECT_EQ(panel.tool(), Tool::VideoToGIF);
    EXPECT_TRUE(panel.controlFor("gifWidth"));
    EXPECT_EQ(panel.controlFor("convertFormat"), nullptr);
}

TEST_F(OptionsPanelTest, DraggingTheVideoQualityShowsCustomWithoutRebuilding) {
    FakeState state;
    state->setSelectedTool(Tool::CompressVideo);
    const OptionsCapabilities capabilities;
    OptionsPanel panel(*state.state, &capabilities);
    panel.show();
    const int builds = panel.builds();
    auto* slider = qobject_cast<Slider*>(panel.controlFor("videoQuality"));
    ASSERT_TRUE(slider);
    // Two pixels from the right end already counts as 1.0, and so does the move one pixel back.
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(slider->width() - 2, slider->height() / 2));
    QTest::mouseMove(slider, QPoint(slider->width() - 3, slider->height() / 2));
    EXPECT_EQ(state->options().videoPreset, VideoPreset::Custom);
    EXPECT_DOUBLE_EQ(state->options().videoQuality, 1.0);
    // Still dragging after the preset has turned to Custom: a rebuild at that moment would have
    // destroyed the slider under the pointer.
    EXPECT_TRUE(slider->isDragging());
    EXPECT_EQ(panel.builds(), builds);
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(slider->width() - 3, slider->height() / 2));
    // isVisibleTo asks whether the pill would show along with the panel, so the result doesn't
    // depend on the window itself being on screen.
    EXPECT_TRUE(panel.findChild<Pill*>()->isVisibleTo(&panel));

    auto* preset = qobject_cast<SegmentedControl*>(panel.controlFor("videoPreset"));
    EXPECT_EQ(preset->selected(), -1);
    QTest::mouseClick(preset, Qt::LeftButton, {}, preset->segmentRect(1).center());
    EXPECT_EQ(state->options().videoPreset, VideoPreset::Balanced);
    EXPECT_FALSE(panel.findChild<Pill*>()->isVisibleTo(&panel));
    EXPECT_EQ(panel.builds(), builds);
    ASSERT_TRUE(panel.estimateSlot());
    EXPECT_TRUE(panel.estimateSlot()->findChild<EstimateCard*>());
}

TEST_F(OptionsPanelTest, AnInstalledEstimateCardSitsBetweenTheSoundSwitchAndTheNote) {
    // The factory is static and so applies to panels built from here on, in other tests too.
    OptionsPanel::setEstimateCardFactory([](AppState&) {
        auto* card = new QWidget;
        card->setObjectName(QStringLiteral("estimate"));
        card->setFixedHeight(40);
        return card;
    });
    FakeState state;
    state->setSelectedTool(Tool::CompressVideo);
    const OptionsCapabilities capabilities;
    OptionsPanel panel(*state.state, &capabilities);
    panel.show();
    OptionsPanel::setEstimateCardFactory([](AppState& state) { return new EstimateCard(state); });
    QWidget* card = panel.findChild<QWidget*>(QStringLiteral("estimate"));
    ASSERT_TRUE(card);
    EXPECT_TRUE(card->isVisibleTo(&panel));
    // The widgets may sit in different parents, so their positions are mapped to the panel before
    // they are compared.
    const int sound = panel.controlFor("videoKeepAudio")->mapTo(&panel, QPoint()).y();
    const int note = panel.findChildren<Note*>().front()->mapTo(&panel, QPoint()).y();
    const int at = card->mapTo(&panel, QPoint()).y();
    EXPECT_LT(sound, at);
    EXPECT_LT(at, note);
}

TEST_F(OptionsPanelTest, AChangeSurvivesARestartAndBadStoredValuesAreClampedOnLoad) {
    testing::TempFolder folder;
    // Set before the settings are first written here. Being declared after the folder, it is
    // undone before the folder is removed.
    testing::ScopedEnvironment config("XDG_CONFIG_HOME", folder.path().string());
    Defaults::standard().setValue(toolOptionsKey, nlohmann::json{{"gifWidth", 0}, {"svgScale", 0}, {"renderDPI", 0}});
    {
        // This block ends the first state and its panel before the second state is made, so the
        // value found later has to come from the store.
        testing::Fakes fakes;
        AppServices services = fakes.services();
        // Replaces the fake store, so that the state loads and saves through the settings written
        // above; the other services stay fake.
        services.optionsStore = std::make_unique<StoredOptions>();
        AppState state(std::move(services));
        EXPECT_EQ(state.options().gifWidth, 16);
        EXPECT_EQ(state.options().svgScale, 1);
        EXPECT_EQ(state.options().renderDPI, 72);
        state.setSelectedTool(Tool::Vectorize);
        const OptionsCapabilities capabilities;
        OptionsPanel panel(state, &capabilities);
        panel.show();
        auto* colours = qobject_cast<SegmentedControl*>(panel.controlFor("vectorColors"));
        QTest::mouseClick(colours, Qt::LeftButton, {}, colours->segmentRect(4).center());
        EXPECT_EQ(state.options().vectorColors, 12);
    }
    testing::Fakes fakes;
    AppServices services = fakes.services();
    services.optionsStore = std::make_unique<StoredOptions>();
    AppState restarted(std::move(services));
    EXPECT_EQ(restarted.options().vectorColors, 12);
    EXPECT_EQ(restarted.options().gifWidth, 16);
}

TEST_F(OptionsPanelTest, TheMainWindowRunsAResizeTo800PixelsThroughTheRealEngine) {
    testing::TempFolder folder;
    const auto photo = folder / "Wide photo.jpg";
    QImage picture(1600, 1000, QImage::Format_RGB32);
    picture.fill(QColor(40, 120, 200));
    ASSERT_TRUE(picture.save(QString::fromStdString(photo.string())));

    // Qt needs an application object before the first widget is created.
    testing::ensureApplication();
    testing::Fakes fakes;
    AppServices services = fakes.services();
    // Only the engine is the real one; the remaining services are still fakes.
    services.engine = std::make_unique<ProcessorEngine>();
    AppState state(std::move(services));
    state.setSelectedTool(Tool::Resize);
    MainWindow window(state);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 15000));
    OptionsPanel* panel = window.mainColumn()->optionsPanel();
    typeInto(*panel, "resizePixels", QStringLiteral("800"));
    // Stops here if the typing failed, since an ASSERT inside typeInto doesn't end this test.
    ASSERT_EQ(state.options().resizePixels, 800);

    state.open({photo});
    // Not scanning is also true before a scan has begun, so the file must have arrived as well.
    // The wait after run() pairs its conditions for the same reason.
    ASSERT_TRUE(pumpUntil([&] { return !state.isScanning() && state.expanded().size() == 1; }, 30000));
    state.run();
    ASSERT_TRUE(pumpUntil([&] { return !state.results().empty() && !state.isRunning(); }, 60000));
    ASSERT_EQ(state.results().size(), 1u);
    ASSERT_EQ(state.results().front().outputs.size(), 1u);
    const QImage resized(QString::fromStdString(state.results().front().outputs.front().string()));
    // Half of 1600 by 1000: the typed 800 sets the width and the height follows in proportion.
    EXPECT_EQ(resized.size(), QSize(800, 500));
}

}  // namespace
}  // namespace quarrix
