// The shared components' structure and the symbol map.
#include "catalog/tool.h"
#include "look/components.h"
#include "look/icon_chip.h"
#include "look/icons.h"
#include "look/option_controls.h"
#include "look/styled_button.h"
#include "look_test_support.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLayout>
#include <QLineEdit>
#include <QFontMetrics>
#include <QRawFont>
#include <QTest>

namespace quarrix {
namespace {

using testing::resetLook;

TEST(Icons, EveryToolAndInputKindSymbolIsMappedToAGlyphTheFontHas) {
    // Without this font Qt falls back to another family, and the glyph checks below would be about
    // the wrong font, so the test stops here.
    ASSERT_TRUE(Icons::fontAvailable());
    QFont font("Material Icons");
    const QRawFont raw = QRawFont::fromFont(font);
    ASSERT_TRUE(raw.isValid());
    for (const std::string_view symbol : Icons::symbols()) {
        SCOPED_TRACE(std::string(symbol));
        // QChar holds one UTF-16 unit, so a mapped glyph has to lie at or below U+FFFF. The
        // dereference relies on each listed symbol having a glyph.
        EXPECT_TRUE(raw.supportsCharacter(QChar(*Icons::glyph(symbol))));
    }
    for (const Tool tool : allTools()) EXPECT_TRUE(Icons::has(symbol(tool))) << symbol(tool);
    for (const InputKind kind : allInputKinds()) EXPECT_TRUE(Icons::has(symbol(kind))) << symbol(kind);
    for (const char* symbol : {"info.circle", "checkmark.circle.fill", "xmark.circle.fill", "play.fill", "pause.fill",
                               "checkmark", "exclamationmark", "stop.fill"})
        EXPECT_TRUE(Icons::has(symbol)) << symbol;
    EXPECT_FALSE(Icons::has("no.such.symbol"));
    EXPECT_FALSE(Icons::has(""));
}

TEST(GlassUI, TheWindowRootsSwitchReachesEveryViewBelowIt) {
    QWidget root;
    // Two levels deep and with nothing set on it or on its parent, so a true answer for inner has
    // to come from the root.
    auto* inner = new QWidget(new QWidget(&root));
    EXPECT_FALSE(GlassUI::of(inner));
    GlassUI::set(&root, true);
    EXPECT_TRUE(GlassUI::of(inner));
    EXPECT_TRUE(SurfaceEnvironment::of(inner).glassUI);
    // Offscreen nothing composites, so glass never takes effect.
    EXPECT_FALSE(SurfaceEnvironment::of(inner).effectiveGlass());
    GlassUI::set(&root, false);
    EXPECT_FALSE(GlassUI::of(inner));
}

TEST(Panel, HeaderHoldsChipTitleAndAccessoryOnlyWhenGiven) {
    resetLook();
    Panel plain("Output");
    EXPECT_TRUE(plain.findChildren<IconChip*>().isEmpty());
    auto* accessory = new Pill("New");
    Panel full("Output", "folder", accessory);
    const auto chips = full.findChildren<IconChip*>();
    ASSERT_EQ(chips.size(), 1);
    EXPECT_EQ(chips.first()->sizeHint(), QSize(28, 28));
    // The header gets its final geometry once the layout has run at this width, hence the show and
    // the event round before positions are read. The right edge expected is 399, as QRect::right()
    // is left + width - 1.
    full.resize(420, 200);
    full.show();
    QApplication::processEvents();
    // The accessory ends the header at the right padding; the chip starts it at the left one.
    EXPECT_EQ(accessory->geometry().right(), 420 - 20 - 1);
    EXPECT_EQ(chips.first()->geometry().left(), 20);
}

TEST(OptionRow, KeepsItsLabelColumnEvenWhenTheLabelIsEmpty) {
    resetLook();
    // A row without a label still puts its control at x = 122, 110 for the label column plus 12 of
    // spacing, so rows stacked in a panel line up.
    for (const QString& label : {QString(), QString("Quality")}) {
        OptionRow row(label);
        auto* control = new StyledButton("Pick", ButtonStyle::SoftPill);
        row.addWidget(control);
        row.resize(400, 40);
        row.show();
        QApplication::processEvents();
        EXPECT_EQ(control->mapTo(&row, QPoint(0, 0)).x(), 110 + 12);
        EXPECT_GE(row.height(), 26);
    }
}

TEST(Note, LongTextWrapsInsteadOfWidening) {
    resetLook();
    Note note("Pictures keep their colour profile, their orientation and their size; only the places, "
              "dates and camera details are taken out.");
    // Wrapping needs a height that depends on the width: at 220 px the text takes more lines than
    // at 700. The minimum width must stay below 220, or a long text would push its panel wider.
    ASSERT_TRUE(note.layout()->hasHeightForWidth());
    EXPECT_GT(note.layout()->totalHeightForWidth(220), note.layout()->totalHeightForWidth(700));
    EXPECT_LT(note.minimumSizeHint().width(), 220);
}

// A number field deleted while it is being typed in (its row rebuilt, its panel replaced) takes
// the focus from its editor half-way through its own teardown; that must not reach its listeners,
// which may be gone already.
TEST(NumberField, ATeardownWhileTypingCommitsNothing) {
    QWidget window;
    auto* field = new NumberField(80, &window);
    int commits = 0;
    // The counter outlives the field, so a signal sent while the field is being destroyed can
    // still be counted.
    QObject::connect(field, &NumberField::committed, [&commits] { ++commits; });
    window.show();
    window.activateWindow();
    // Keyboard focus is given in an active window; without the wait setFocus() could leave the
    // editor unfocused, and the delete would prove nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    field->editor()->setFocus();
    QTest::keyClicks(field->editor(), "42");
    ASSERT_TRUE(field->editor()->hasFocus());
    delete field;
    EXPECT_EQ(commits, 0);
}

TEST(StyledButton, OneLineLabelSetsTheWidth) {
    resetLook();
    for (const ButtonStyle style : {ButtonStyle::Accent, ButtonStyle::InkPill, ButtonStyle::SoftPill}) {
        StyledButton brief("Run", style);
        StyledButton longer("Run every file in the queue again", style);
        EXPECT_GT(longer.sizeHint().width(), brief.sizeHint().width() + 100);
        EXPECT_EQ(longer.sizeHint().height(), brief.sizeHint().height());
        if (style == ButtonStyle::Accent) {
            EXPECT_EQ(brief.sizeHint().height(), 38);
        }
    }
}

TEST(StyledButton, AccentGlowOnlyWhileEnabled) {
    resetLook();
    StyledButton button("Run", ButtonStyle::Accent);
    // The glow is a shadow handed out for others to paint, so the list is asked instead of pixels.
    // It has to be worked out anew after setEnabled().
    EXPECT_EQ(button.castShadows().size(), 1u);
    button.setEnabled(false);
    EXPECT_TRUE(button.castShadows().empty());
    StyledButton ink("Stop", ButtonStyle::InkPill);
    EXPECT_TRUE(ink.castShadows().empty());
}

}  // namespace
}  // namespace quarrix
