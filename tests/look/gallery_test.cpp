// The gallery: every surface, component and button style painted offscreen at 1× and 2× in every
// theme and scheme, saved as PNGs in the build folder (gallery/) for people to look at, and pixel
// probes on the few things a picture must get right.
#include "catalog/tool.h"
#include "look/components.h"
#include "look/fonts.h"
#include "look/icon_chip.h"
#include "look/pastel_background.h"
#include "look/styled_button.h"
#include "look/theme_picker.h"
#include "look/tool_colors.h"
#include "look_test_support.h"

#include <QDir>
#include <QGridLayout>
#include <QMenu>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

namespace quarrix {
namespace {

using testing::resetLook;

// Blends a translucent colour over an opaque one, as the painter does.
QColor over(const QColor& top, const QColor& bottom, qreal opacity = 1) {
    // Opacity scales the top colour's own alpha. An opaque 255 at opacity 0.4 over 128 gives 0.4 *
    // 255 + 0.6 * 128 = 178.8 in that channel. The result is opaque and the bottom's alpha is not
    // read, so the bottom has to be opaque for the sum to match the painter.
    const qreal alpha = top.alphaF() * opacity;
    return QColor::fromRgbF(float(top.redF() * alpha + bottom.redF() * (1 - alpha)),
                            float(top.greenF() * alpha + bottom.greenF() * (1 - alpha)),
                            float(top.blueF() * alpha + bottom.blueF() * (1 - alpha)));
}

// A caption under a sample, in the secondary style.
void caption(QPainter& painter, const QRectF& box, const QString& text) {
    // The text may run 10 px past the box on both sides and ends 24 px below it. A strip must
    // leave that much height: a surface box ending at 84 has its caption end at 108, inside the
    // strip's 120. The painter keeps the changed font and pen.
    painter.setFont(Fonts::system(11));
    painter.setPen(Theme::secondary());
    painter.drawText(QRectF(box.left() - 10, box.bottom() + 8, box.width() + 20, 16), Qt::AlignHCenter | Qt::AlignTop, text);
}

// The surface levels in every variant, painted with explicit environments so that the contrast
// and glass variants show side by side.
// Their shadows go to the host, like those of real surfaces.
class SurfaceStrip : public QWidget, public CastsShadow {
public:
    // Nine boxes of 104 px and eight gaps of 14 px make 1048, exactly where box(8) ends.
    QSize sizeHint() const override { return QSize(9 * 104 + 8 * 14, 120); }

    std::vector<ShadowSpec> castShadows() const override {
        std::vector<ShadowSpec> shadows;
        // The same box and radius as in paintEvent, so that a shadow lies under its own surface. A
        // change to one of the two must be made in the other.
        for (int index = 0; index < 9; ++index) shadows.push_back(surfaceShadow(samples()[index].level, box(index), Theme::cardRadius));
        return shadows;
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        for (int index = 0; index < 9; ++index) {
            const Sample& sample = samples()[index];
            paintSurfaceBody(painter, box(index), sample.level, Theme::cardRadius, sample.border, sample.environment);
            caption(painter, box(index), sample.name);
        }
    }

private:
    // One column of the strip. The environment's three flags are, in order, glass asked for, a
    // compositor present and high contrast; they are given here so that the desktop's real
    // settings play no part in the picture.
    struct Sample {
        const char* name;
        SurfaceLevel level;
        Border border;
        SurfaceEnvironment environment;
    };
    // Boxes repeat every 118 px, so box(2) starts at 236. They begin 4 px down, inside the
    // widget's own area.
    static QRectF box(int index) { return QRectF(index * (104 + 14), 4, 104, 80); }
    // Hands out a bare pointer, so callers don't know the length: the 9 in sizeHint, castShadows
    // and paintEvent must equal the number of entries here. A shorter table would be read past its
    // end, and further entries would not be painted.
    static const Sample* samples() {
        static constexpr SurfaceEnvironment plain{false, true, false}, contrast{false, true, true}, glass{true, true, false};
        static const Sample samples[] = {
            {"Container", SurfaceLevel::Container, Border::Solid, plain},
            {"Panel", SurfaceLevel::Panel, Border::Solid, plain},
            {"Card", SurfaceLevel::Card, Border::Solid, plain},
            {"Card, dashed", SurfaceLevel::Card, Border::Dashed, plain},
            {"Contrast", SurfaceLevel::Card, Border::Solid, contrast},
            {"Contrast, dashed", SurfaceLevel::Panel, Border::Dashed, contrast},
            {"Glass container", SurfaceLevel::Container, Border::Solid, glass},
            {"Glass panel", SurfaceLevel::Panel, Border::Solid, glass},
            {"Glass card", SurfaceLevel::Card, Border::Solid, glass},
        };
        return samples;
    }
};

// The window background with glass on (left, over a checkerboard that stands for the desktop)
// and off (right), the stripes of an empty drop area, and icon chips of several tools.
class BackgroundStrip : public QWidget {
public:
    // As wide as the surface strip, so the two line up in the gallery.
    QSize sizeHint() const override { return QSize(9 * 104 + 8 * 14, 150); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF glass(0, 0, 220, 120), solid(234, 0, 220, 120), stripes(468, 0, 220, 120);
        // Each background is painted inside its own clip, and save and restore keep that clip from
        // cutting off what is painted next.
        painter.save();
        painter.setClipRect(glass);
        // The parity of (x + y) / 12 picks the colour: (0, 0) gives 0 and light grey, (12, 0)
        // gives 1 and green. The last column starts at 216 and would reach 228; the clip ends it
        // at 220. The checks go down first so that they can show through the glass.
        for (int y = 0; y < 120; y += 12)
            for (int x = 0; x < 220; x += 12) painter.fillRect(QRectF(x, y, 12, 12), ((x + y) / 12) % 2 ? QColor(90, 140, 90) : QColor(230, 230, 230));
        paintPastelBackground(painter, glass, true);
        painter.restore();
        painter.save();
        painter.setClipRect(solid);
        paintPastelBackground(painter, solid, false);
        painter.restore();
        paintSurfaceBody(painter, stripes, SurfaceLevel::Panel, Theme::cardRadius, Border::Dashed, SurfaceEnvironment{});
        // One pixel in from the box on each side, so that the stripes, painted after the body,
        // leave the outermost pixel of the dashed border alone.
        paintStripes(painter, stripes.adjusted(1, 1, -1, -1));
        caption(painter, glass, "Background, glass");
        caption(painter, solid, "Background");
        caption(painter, stripes, "Stripes");
        qreal x = 712;
        const Tool tools[] = {Tool::RemoveBackground, Tool::CompressVideo, Tool::OcrPDF, Tool::Markdown, Tool::Vectorize, Tool::ProtectPDF};
        int index = 0;
        for (const Tool tool : tools) {
            // Three chips of 40 px in the first row, then three of 32 px below. Index 4, for
            // example, has column 1 and lands at x = 768, y = 66.
            const qreal size = index < 3 ? 40 : 32;
            const QRectF box(x + (index % 3) * 56, index < 3 ? 4 : 66, size, size);
            paintIconChip(painter, box, symbol(tool), toolColor(tool), Theme::scheme());
            ++index;
        }
    }
};

// Returns a widget without a parent; it gets one when the caller adds it to a layout. The columns
// are states and the rows are styles, with titles in row 0.
QWidget* buttonGrid() {
    auto* grid = new QWidget;
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(16);
    layout->setVerticalSpacing(14);
    const std::pair<ButtonStyle, const char*> styles[] = {
        {ButtonStyle::Accent, "Run Compress"}, {ButtonStyle::InkPill, "Add Files…"}, {ButtonStyle::SoftPill, "Show in Files"}};
    const char* states[] = {"Enabled", "Disabled", "Pressed", "With symbol"};
    for (int column = 0; column < 4; ++column) {
        auto* title = new ThemedLabel(states[column], Fonts::system(11), TextStyle::Secondary);
        layout->addWidget(title, 0, column + 1);
    }
    int row = 1;
    for (const auto& [style, text] : styles) {
        for (int column = 0; column < 4; ++column) {
            auto* button = new StyledButton(text, style);
            // The column numbers tested here follow the order of states above: 1 disabled, 2
            // pressed, 3 with a symbol. Reordering the titles alone would mislabel the buttons.
            if (column == 1) button->setEnabled(false);
            if (column == 3) button->setSymbol(style == ButtonStyle::Accent ? "play.fill" : (style == ButtonStyle::InkPill ? "plus" : "folder"));
            // A press needs a button that is laid out and shown, which is not yet so. The property
            // just marks the button for pressGalleryButtons, which runs after the gallery is on
            // screen.
            button->setProperty("galleryPressed", column == 2);
            // An explicit alignment keeps the button at its size hint; without one the grid would
            // let it grow to fill the cell, and the picture would show the wrong width.
            layout->addWidget(button, row, column + 1, Qt::AlignLeft | Qt::AlignVCenter);
        }
        ++row;
    }
    return grid;
}

// Sets three blocks side by side from the left: an options panel, a grid of tool chips and a stack
// with the logo. The stretch at the end takes up spare width, so the blocks stay together.
QWidget* componentsColumn() {
    auto* column = new QWidget;
    auto* layout = new QHBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(24);

    auto* panel = new Panel("Compress", "slider.horizontal.3", new Pill("Lossless", "checkmark.seal.fill"));
    auto* quality = new OptionRow("Quality");
    quality->addWidget(new StyledButton("Smaller", ButtonStyle::SoftPill));
    quality->addWidget(new StyledButton("Balanced", ButtonStyle::InkPill));
    quality->addWidget(new StyledButton("High", ButtonStyle::SoftPill));
    panel->addWidget(quality);
    auto* tags = new OptionRow("Tags");
    tags->addWidget(new TagPill("Image", tagColor(ToolCategory::Image)));
    tags->addWidget(new TagPill("PDF", tagColor(ToolCategory::Pdf)));
    // The third argument is a text colour of its own, so this pill shows the undarkened fill
    // beside two that are darkened. TagPillDarkensOnlyWithoutATextColour probes the same
    // difference.
    tags->addWidget(new TagPill("Media", tagColor(ToolCategory::Media), QColor(30, 20, 10)));
    tags->addWidget(new Pill("Pill"));
    panel->addWidget(tags);
    auto* note = new Note("Pictures keep their colour profile and orientation; the places, dates and camera "
                          "details are taken out. Nothing is written over an existing file.");
    // 440 is the panel's 480 less 20 px of padding on either side. The fixed width makes the text
    // wrap there and settles the note's height.
    note->setFixedWidth(440);
    panel->addWidget(note);
    panel->setFixedWidth(480);
    layout->addWidget(panel, 0, Qt::AlignTop);

    auto* chips = new SurfaceWidget(SurfaceLevel::Panel, Theme::panelRadius);
    auto* grid = new QGridLayout(chips);
    grid->setContentsMargins(20, 20, 20, 20);
    grid->setSpacing(16);
    int index = 0;
    for (const Tool tool : allTools()) {
        // Fills at most four rows of four. Index / 4 is the row and index % 4 the column, so the
        // seventh tool, index 6, goes to row 1, column 2.
        if (index >= 16) break;
        grid->addWidget(IconChip::forTool(tool), index / 4, index % 4);
        ++index;
    }
    layout->addWidget(chips, 0, Qt::AlignTop);
    auto* logo = new QWidget;
    auto* logoLayout = new QVBoxLayout(logo);
    logoLayout->setSpacing(18);
    logoLayout->addWidget(new LogoImage(56));
    logoLayout->addWidget(new IconChip("info.circle", std::nullopt, 40));
    logoLayout->addWidget(new IconChip("gearshape.fill", std::nullopt, 28));
    logoLayout->addStretch();
    layout->addWidget(logo, 0, Qt::AlignTop);
    layout->addStretch();
    return column;
}

// Builds the whole page under one root, which the caller must delete; the children go with it.
// Theme and appearance have to be applied before the call, because the picker takes its selected
// theme from ThemeCenter when it is made.
QWidget* buildGallery() {
    auto* root = new PastelBackground;
    auto* layout = new QVBoxLayout(root);
    layout->setContentsMargins(36, 32, 36, 36);
    layout->setSpacing(22);
    // Adds to the end of the page's layout, so a heading has to be requested just before the
    // widget it stands over.
    const auto heading = [&](const QString& text) {
        layout->addWidget(new ThemedLabel(text, Fonts::rounded(15, QFont::DemiBold), TextStyle::Primary));
    };
    heading("Surfaces");
    layout->addWidget(new SurfaceStrip);
    heading("Background, stripes and chips");
    layout->addWidget(new BackgroundStrip);
    heading("Components");
    layout->addWidget(componentsColumn());
    heading("Buttons");
    layout->addWidget(buttonGrid());
    heading("Theme");
    layout->addWidget(new ThemePicker(ThemeCenter::shared().theme()), 0, Qt::AlignLeft);
    return root;
}

// The image is sized in device pixels and given the same ratio, so the widget paints in its usual
// coordinates and is truly drawn at the finer scale, not enlarged afterwards. A 600 by 400 widget
// at 2 gives 1200 by 800 pixels.
QImage render(QWidget& widget, qreal scale) {
    QImage image((QSizeF(widget.size()) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    // A new QImage holds undefined pixels. Clearing it also means that an opaque pixel later must
    // have been painted by the widget.
    image.fill(Qt::transparent);
    widget.render(&image);
    return image;
}

// Presses without releasing, so the marked buttons are still down when render() paints them.
void pressGalleryButtons(QWidget& root) {
    for (auto* button : root.findChildren<StyledButton*>())
        if (button->property("galleryPressed").toBool()) QTest::mousePress(button, Qt::LeftButton);
}

// The name becomes part of the picture's file name, so two entries with the same name would
// overwrite each other's images.
struct Look {
    const char* name;
    AppTheme theme;
    AppAppearance appearance;
};
// Classic comes twice because it follows the light or dark appearance; the other themes are listed
// once, with the appearance left to the system.
constexpr Look looks[] = {{"classic-light", AppTheme::Classic, AppAppearance::Light},
                          {"classic-dark", AppTheme::Classic, AppAppearance::Dark},
                          {"pearl", AppTheme::Pearl, AppAppearance::System},
                          {"espresso", AppTheme::Espresso, AppAppearance::System},
                          {"graphite", AppTheme::Graphite, AppAppearance::System},
                          {"mist", AppTheme::Mist, AppAppearance::System}};

TEST(Gallery, RendersEveryThemeAndSchemeAtOneAndTwoTimes) {
    // QImage::save does not create folders, so the folder must be there before the first picture.
    QDir().mkpath(QUARRIX_GALLERY_DIR);
    for (const Look& look : looks) {
        SCOPED_TRACE(look.name);
        resetLook();
        testing::setReduceMotion(true);  // presses land at once
        ThemeCenter::shared().apply(look.theme, look.appearance);
        // Made anew for each look, after the theme is applied, and deleted at the end of the
        // round, pressed buttons and all.
        std::unique_ptr<QWidget> gallery(buildGallery());
        gallery->resize(gallery->sizeHint());
        gallery->show();
        // Lets the layouts and pending show events finish; the presses that follow aim at the
        // middle of each button and need its final size.
        QApplication::processEvents();
        pressGalleryButtons(*gallery);
        for (const qreal scale : {1.0, 2.0}) {
            const QImage image = render(*gallery, scale);
            const QString path = QString("%1/%2@%3x.png").arg(QUARRIX_GALLERY_DIR, look.name).arg(int(scale));
            ASSERT_TRUE(image.save(path)) << path.toStdString();
            // The top-left corner is the backdrop's first stop under the first glow: never clear.
            EXPECT_EQ(image.pixelColor(2, 2).alpha(), 255);
        }
    }
    // The theme and desktop values live in shared objects and would carry over to the next test,
    // reduced motion included.
    resetLook();
}

// A flat, opaque ground to probe against.
QImage ground(QSize size, const QColor& color, qreal scale = 1) {
    // The size is in logical pixels. Probes on the result use device pixels, so their points have
    // to be multiplied by the scale.
    QImage image((QSizeF(size) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(color);
    return image;
}

TEST(GalleryProbes, DisabledAccentButtonIsFadedAndHasNoGlow) {
    resetLook();
    const QColor floor(128, 128, 128);
    for (const qreal scale : {1.0, 2.0}) {
        for (const bool enabled : {true, false}) {
            QImage image = ground(QSize(240, 120), floor, scale);
            const QRectF box(40, 30, 160, 38);
            {
                QPainter painter(&image);
                const ButtonLook look{ButtonStyle::Accent, enabled};
                // The glow goes down before the button, as it would on a host, so the fill covers
                // the part beneath it. A disabled button has none to paint.
                if (const auto glow = buttonGlow(box, look)) ShadowCache::paint(painter, *glow);
                // The empty text and absent symbol leave nothing on the fill that a probe could
                // hit by accident.
                paintButton(painter, box, "", std::nullopt, look, 1);
            }
            // Below the middle the highlight has faded out: the fill alone.
            const QPoint fill = (QPointF(box.left() + 20, box.center().y() + 6) * scale).toPoint();
            // A disabled button is expected at 0.4 opacity over the floor. The probe is at (60,
            // 55) in logical pixels, (120, 110) in the image at 2×.
            const QColor expected = over(Theme::accent(), floor, enabled ? 1.0 : 0.4);
            EXPECT_TRUE(testing::sameColor(image.pixelColor(fill), expected, 3.0 / 255)) << "scale " << scale;
            // Just under the button is where the glow would be.
            const QPoint below = (QPointF(box.center().x(), box.bottom() + 5) * scale).toPoint();
            if (enabled) EXPECT_NE(image.pixelColor(below), floor);
            else EXPECT_EQ(image.pixelColor(below), floor);
        }
    }
}

// Counts the switches between border and no border along the straight top edge of a surface.
int edgeSwitches(const QImage& image, const QRectF& box, qreal scale, const QColor& gap) {
    const int y = qRound((box.top() + 0.5) * scale);
    int switches = 0;
    bool wasGap = false;
    // Leaves out 20 px at either end, more than the 12 px corner radius used here, so that the
    // curve is not counted. The first pixel only sets the starting state. A solid edge is the same
    // colour throughout and gives 0.
    for (int x = qRound((box.left() + 20) * scale); x < qRound((box.right() - 20) * scale); ++x) {
        const bool isGap = testing::sameColor(image.pixelColor(x, y), gap, 6.0 / 255);
        if (x > qRound((box.left() + 20) * scale) && isGap != wasGap) ++switches;
        wasGap = isGap;
    }
    return switches;
}

TEST(GalleryProbes, DashedBordersHaveGapsAndSolidOnesNone) {
    resetLook();
    const QColor floor(40, 40, 60);
    for (const bool contrast : {false, true}) {
        // The theme has to be in place before the surface is painted and before Theme::card() is
        // read for the expected gap, or the two would come from different palettes.
        ThemeCenter::shared().apply(AppTheme::Classic, contrast ? AppAppearance::Light : AppAppearance::Dark);
        const SurfaceEnvironment environment{false, true, contrast};
        for (const qreal scale : {1.0, 2.0}) {
            for (const Border border : {Border::Solid, Border::Dashed}) {
                SCOPED_TRACE((contrast ? "contrast " : "") + std::string(border == Border::Dashed ? "dashed" : "solid") +
                             " at " + std::to_string(int(scale)));
                QImage image = ground(QSize(300, 120), floor, scale);
                const QRectF box(20, 20, 260, 80);
                {
                    QPainter painter(&image);
                    paintSurfaceBody(painter, box, SurfaceLevel::Card, 12, border, environment);
                }
                // Where a dashed border has a gap the card's own fill shows over the floor, so
                // this is the colour that tells gap from dash.
                const QColor gap = over(Theme::card(), floor);
                const int switches = edgeSwitches(image, box, scale, gap);
                // 220 px of edge with an 8 on, 6 off pattern: about 15 dashes, 30 switches.
                if (border == Border::Dashed) EXPECT_GE(switches, 24);
                else EXPECT_EQ(switches, 0);
            }
        }
    }
    resetLook();
}

TEST(GalleryProbes, GlassTintsContainersAndPanelsButNeverCards) {
    resetLook();
    const QColor floor(200, 180, 220);
    // The last one asks for glass but has no compositor, so it must look like plain.
    const SurfaceEnvironment plain{false, true, false}, glass{true, true, false}, noCompositor{true, false, false};
    for (const SurfaceLevel level : {SurfaceLevel::Container, SurfaceLevel::Panel, SurfaceLevel::Card}) {
        QColor centre[3];
        int index = 0;
        for (const SurfaceEnvironment& environment : {plain, glass, noCompositor}) {
            QImage image = ground(QSize(160, 120), floor);
            QPainter painter(&image);
            paintSurfaceBody(painter, QRectF(20, 20, 120, 80), level, 12, Border::Solid, environment);
            // Ends painting before the image is read.
            painter.end();
            centre[index++] = image.pixelColor(80, 60);
        }
        // One check for both outcomes: containers and panels must differ between plain and glass,
        // and for a card the two sides are false, so its centres must be equal.
        EXPECT_EQ(centre[0] != centre[1], level != SurfaceLevel::Card) << int(level);
        EXPECT_EQ(centre[0], centre[2]) << "without a compositor glass is off";
    }
}

TEST(GalleryProbes, TagPillDarkensOnlyWithoutATextColour) {
    resetLook();
    const QColor colour(60, 160, 240);
    TagPill white("Tag", colour), tinted("Tag", colour, QColor(10, 10, 10));
    // The pills are not shown or in a layout, so they are given their size by hand. Same text,
    // same size: both are probed at the same spot.
    for (TagPill* pill : {&white, &tinted}) pill->resize(pill->sizeHint());
    // Reads the fill 3 px from the left at half height, ahead of the text. The white ground makes
    // a translucent fill comparable as an opaque colour.
    const auto leftEdge = [&](TagPill& pill) {
        QImage image = ground(pill.size(), Qt::white);
        pill.render(&image);
        return image.pixelColor(3, pill.height() / 2);
    };
    const QColor darkened = leftEdge(white), plain = leftEdge(tinted);
    EXPECT_LT(darkened.lightness(), plain.lightness() - 20);
}

}  // namespace
}  // namespace quarrix

namespace quarrix {
namespace {

// A pop-up menu as the program shows them: rows, a disabled row, a separator, a submenu and the
// row under the mouse.
std::unique_ptr<QMenu> sampleMenu() {
    auto menu = std::make_unique<QMenu>();
    QAction* checked = menu->addAction(QStringLiteral("Open in Editor"));
    checked->setCheckable(true);
    checked->setChecked(true);
    QAction* hovered = menu->addAction(QStringLiteral("Show in Files"));
    menu->addAction(QStringLiteral("Remove from List"))->setEnabled(false);
    menu->addSeparator();
    menu->addMenu(QStringLiteral("Open With"))->addAction(QStringLiteral("Image Viewer"));
    menu->addAction(QStringLiteral("Copy Path"))->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+C")));
    // popup() returns at once, where exec() would block the test until the menu closed. Setting
    // the active action then stands in for the mouse and gives the test its highlighted row.
    menu->popup(QPoint(40, 40));
    menu->setActiveAction(hovered);
    return menu;
}

// Menus wear the theme's card surface with rounded corners and the accent on the row under the
// mouse, and a menu that is open while the theme changes takes the new colours.
TEST(GalleryProbes, MenusWearTheThemeAndFollowItsChanges) {
    QDir().mkpath(QUARRIX_GALLERY_DIR);
    resetLook();
    // Opened once, before the loop, so both themes are applied to a menu that is already on
    // screen.
    auto menu = sampleMenu();
    const std::pair<AppTheme, AppAppearance> looks[] = {{AppTheme::Classic, AppAppearance::Light},
                                                        {AppTheme::Espresso, AppAppearance::Dark}};
    for (const auto& [theme, appearance] : looks) {
        ThemeCenter::shared().apply(theme, appearance);
        // Runs the event loop for a moment so that the theme change reaches the menu before it is
        // grabbed.
        QTest::qWait(50);
        const QImage image = menu->grab().toImage();
        const QString name = QStringLiteral("%1-%2").arg(theme == AppTheme::Classic ? "classic" : "espresso",
                                                        appearance == AppAppearance::Light ? "light" : "dark");
        ASSERT_TRUE(image.save(QStringLiteral(QUARRIX_GALLERY_DIR "/menu-%1.png").arg(name)));
        const QColor surface = over(Theme::card(), Theme::backdrop(1));
        EXPECT_EQ(QColor(image.pixelColor(0, 0)).alpha(), 0) << "a square corner: " << name.toStdString();
        // Ten pixels above the bottom, in the middle of the width: the last row is not the active
        // one, so the plain surface is expected here. Image and widget coordinates are used alike,
        // which holds at a device pixel ratio of 1.
        const QColor below = image.pixelColor(image.width() / 2, image.height() - 10);
        EXPECT_TRUE(testing::sameColor(below, surface, 4.0 / 255)) << name.toStdString();
        // The probe sits 14 px from the row's right end. The hovered row has neither a shortcut
        // nor a submenu, so nothing but the accent is expected there.
        const QRect row = menu->actionGeometry(menu->activeAction());
        EXPECT_TRUE(testing::sameColor(image.pixelColor(row.right() - 14, row.center().y()), Theme::accent(), 4.0 / 255))
            << name.toStdString();
    }
    resetLook();
}

}  // namespace
}  // namespace quarrix
