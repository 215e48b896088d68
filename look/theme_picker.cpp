/*
 * Paints a wrapping grid of theme swatches in one widget and reports the theme that is clicked.
 * Each theme has a child button for clicks, focus, hover and accessibility, placed by the same
 * itemRect that the painting uses. Entering or leaving a button drives an animation per theme,
 * whose value sets the swatch's scale and its shadow's blur. A click runs through choose, which
 * moves the selection before it emits themeChosen.
 */
#include "look/theme_picker.h"

#include "look/focus_ring.h"
#include "look/fonts.h"
#include "look/icons.h"
#include "look/motion.h"
#include "look/shadow_cache.h"
#include "look/theme.h"
#include "look/theme_center.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace quarrix {
namespace {

// The buttons are created in this order, which is also their tab order. Positions and the
// per-theme arrays use the enum's value instead, so the values must run from 0 to 4 in the same
// order as this list.
constexpr AppTheme themes[] = {AppTheme::Classic, AppTheme::Pearl, AppTheme::Espresso, AppTheme::Graphite, AppTheme::Mist};
constexpr QSizeF swatchSize(116, 76);
constexpr qreal itemSpacing = 14;
constexpr qreal textGap = 6;
// Room around the row for the hover growth (3 % of a swatch); the shadows are painted by the host,
// so the swatches line up with the content around the picker.
constexpr qreal outerMargin = 2;
// Between rows when a narrow picker wraps: room for a swatch's shadow under the text above.
constexpr qreal rowSpacing = 16;

// How many items fit side by side in `width`: all five when there is room, never fewer than one.
int columnsFor(int width) {
    // A row of n swatches has n - 1 gaps, so one extra gap is added to the width and each swatch
    // then costs 130. At 640 wide, 650 / 130 gives 5; at 639 the result falls just short and gives
    // 4. A width of 0 gives 0, which the clamp raises to 1.
    const int fit = int((width - 2 * outerMargin + itemSpacing) / (swatchSize.width() + itemSpacing));
    return std::clamp(fit, 1, int(std::size(themes)));
}

// Multiplies the colour's own opacity (a glow colour is already translucent).
QColor faded(QColor color, qreal factor) {
    color.setAlphaF(float(color.alphaF() * factor));
    return color;
}

QFont titleFont() { return Fonts::rounded(13, QFont::DemiBold); }
QFont subtitleFont() { return Fonts::rounded(11); }

// Has to add up the same parts as paintEvent, which places the two text lines with these fonts and
// gaps; otherwise the text would run out of its item.
qreal itemHeight() {
    return swatchSize.height() + textGap + QFontMetricsF(titleFont()).height() + textGap + QFontMetricsF(subtitleFont()).height();
}

void paintGlow(QPainter& painter, const QRectF& box, QPointF centre, const QColor& color) {
    // The radius follows the width, 92.8 for a box 116 wide. Past it the gradient stays at zero
    // opacity, so filling the whole box leaves the far side of the backdrop as it was. Rounding
    // the corners is left to the caller's clip.
    QRadialGradient gradient(centre, 0.8 * box.width());
    gradient.setColorAt(0, color);
    gradient.setColorAt(1, faded(color, 0));
    painter.fillRect(box, gradient);
}

}  // namespace

ColorScheme swatchScheme(AppTheme theme, ColorScheme surrounding) {
    return palette(theme).appearance.value_or(surrounding);
}

void paintThemeSwatch(QPainter& painter, const QRectF& box, AppTheme theme, bool selected, ColorScheme surrounding) {
    // The swatch shows a theme that may not be the live one, so its colours come from this palette
    // and scheme and not from the tokens.
    const Palette p = palette(theme);
    const ColorScheme scheme = swatchScheme(theme, surrounding);
    const qreal w = box.width(), h = box.height();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(box, 12, 12);
    painter.setClipPath(clip);

    QLinearGradient backdrop(box.topLeft(), box.bottomRight());
    // Dividing by 2.0 puts the stops at 0, 0.5 and 1; an integer division would put the first two
    // both at 0.
    for (int index = 0; index < 3; ++index) backdrop.setColorAt(index / 2.0, p.backdrop[std::size_t(index)].resolve(scheme));
    painter.fillRect(box, backdrop);
    paintGlow(painter, box, box.topLeft(), p.glows[0].resolve(scheme));
    paintGlow(painter, box, box.bottomRight(), p.glows[1].resolve(scheme));

    // The mini card: 0.62 of the width, the height less 16, 8 in from the corner.
    const QRectF card(box.left() + 8, box.top() + 8, 0.62 * w, h - 16);
    painter.setPen(Qt::NoPen);
    painter.setBrush(p.card.resolve(scheme));
    painter.drawRoundedRect(card, 7, 7);
    const qreal edge = 0.8;
    // A stroke is centred on its path. Moving the path in by half the width, 0.4, keeps the edge
    // within the card, and the radius shrinks by as much so the corners stay parallel.
    painter.setPen(QPen(QBrush(Theme::edge(p, scheme, card)), edge));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(card.adjusted(edge / 2, edge / 2, -edge / 2, -edge / 2), 7 - edge / 2, 7 - edge / 2);
    // For a swatch of 116 by 76 this leaves about 53.9 by 42, just enough for the 52 wide bar
    // below.
    const QRectF inner = card.adjusted(9, 9, -9, -9);
    painter.setPen(Qt::NoPen);
    painter.setBrush(p.accent.resolve(scheme));
    painter.drawRoundedRect(QRectF(inner.left(), inner.top(), 12, 12), 3, 3);
    painter.setBrush(faded(p.ink.resolve(scheme), 0.75));
    painter.drawRoundedRect(QRectF(inner.left() + 17, inner.top() + 3.5, 34, 5), 2.5, 2.5);
    painter.setBrush(faded(p.ink.resolve(scheme), 0.25));
    painter.drawRoundedRect(QRectF(inner.left(), inner.top() + 18, 52, 4), 2, 2);
    // The button sits at the bottom of the card but never closer than 28 to the top of the inner
    // area, which keeps it clear of the bar ending at 22. In a 76 high swatch the inner area runs
    // from 17 to 59, so the button starts at max(45, 47) = 47.
    const QRectF button(inner.left(), qMax(inner.top() + 28, inner.bottom() - 12), 40, 12);
    painter.setBrush(Theme::accentGradient(p, scheme, button));
    painter.drawRoundedRect(button, 6, 6);
    // Drops the rounded clip before the ring and badge are drawn.
    painter.restore();

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The ring and the badge speak for the applied theme, so they take its accent.
    const qreal ring = selected ? 2.5 : 1;
    // The plain ring takes the scheme around the picker, not the swatch's own, since it has to
    // show against the page.
    const QColor ringColor = selected ? Theme::accent() : withAlpha(Theme::primaryIn(surrounding), 0.12);
    painter.setPen(QPen(ringColor, ring));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box.adjusted(ring / 2, ring / 2, -ring / 2, -ring / 2), 12 - ring / 2, 12 - ring / 2);
    if (selected) {
        const qreal badge = 15;
        const QRectF circle(box.right() - 6 - badge, box.top() + 6, badge, badge);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        // The disc is 11 wide under a badge of 15, so it stays hidden at the rim and only backs
        // what the icon leaves open inside.
        painter.drawEllipse(circle.adjusted(2, 2, -2, -2));
        Icons::paint(painter, circle, "checkmark.circle.fill", Theme::accent(), badge / 1.2);
    }
    painter.restore();
}

// The clickable, focusable and accessible part of one theme; the picker paints it.
class ThemePickerItem : public QAbstractButton {
public:
    ThemePickerItem(ThemePicker& picker, AppTheme theme) : QAbstractButton(&picker), m_picker(picker), m_theme(theme) {
        // Checkable so that the button can carry the selection as its state. Only the picker's
        // setChecked calls move it, because nextCheckState does nothing.
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        // Tab reaches the button but a click doesn't focus it, so clicking with the mouse brings
        // up no focus ring.
        setFocusPolicy(Qt::TabFocus);
        FocusRing::setDrawsOwnRing(this);
        setAccessibleName(QString::fromUtf8(title(theme)) + " theme");
        setAccessibleDescription(QString::fromUtf8(subtitle(theme)));
        connect(this, &QAbstractButton::clicked, this, [this] { m_picker.choose(m_theme); });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // Without focus nothing is drawn, and the swatch and text that the picker painted
        // underneath show through.
        if (!hasFocus()) return;
        // Keyboard focus: a ring just outside the swatch.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(withAlpha(Theme::accent(), 0.6), 2));
        painter.drawRoundedRect(QRectF(QPointF(0, 0), swatchSize).adjusted(1, 1, -1, -1), 12, 12);
    }
    // The picker keeps the check state: a click reports the theme, it doesn't toggle.
    void nextCheckState() override {}
    void enterEvent(QEnterEvent* event) override {
        m_picker.setHovered(m_theme);
        QAbstractButton::enterEvent(event);
    }
    void leaveEvent(QEvent* event) override {
        // Passes its own theme, so the picker can tell whether this leave still concerns the
        // swatch it holds as hovered.
        m_picker.leave(m_theme);
        QAbstractButton::leaveEvent(event);
    }

private:
    ThemePicker& m_picker;
    AppTheme m_theme;
};

ThemePicker::ThemePicker(AppTheme selected, QWidget* parent) : QWidget(parent), m_selected(selected) {
    // One row while five fit, more rows in a narrow window: every swatch stays in view.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Lets a layout ask heightForWidth, as the height depends on how many rows the width forces.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    for (const AppTheme theme : themes) {
        auto* item = new ThemePickerItem(*this, theme);
        // A first placement from the width at construction; resizeEvent places the items again
        // once the real width is known.
        item->setGeometry(itemRect(theme));
        item->setChecked(theme == selected);
        m_items[std::size_t(theme)] = item;
    }
    for (QVariantAnimation& progress : m_hoverProgress) {
        // Start and end are both 0, so a theme that was never hovered reads as at rest.
        progress.setStartValue(0.0);
        progress.setEndValue(0.0);
        connect(&progress, &QVariantAnimation::valueChanged, this, [this] {
            update();
            // The shadow changes with the same value but is painted by a host above, so repainting
            // the picker alone would leave the old shadow around it.
            if (parentWidget()) parentWidget()->update();
        });
    }
}

// Moves the ring and the buttons' check states together. It doesn't emit themeChosen, so the owner
// can set the theme from outside without getting it back as a user's choice.
void ThemePicker::setSelectedTheme(AppTheme theme) {
    if (theme == m_selected) return;
    m_selected = theme;
    for (const AppTheme each : themes) m_items[std::size_t(each)]->setChecked(each == theme);
    update();
}

QSize ThemePicker::sizeHint() const {
    // The width of a single row, 580 + 56 + 4 = 640, which is exactly the least width at which
    // columnsFor gives five.
    const qreal width = 5 * swatchSize.width() + 4 * itemSpacing + 2 * outerMargin;
    return QSize(qCeil(width), qCeil(itemHeight() + 2 * outerMargin));
}

QSize ThemePicker::minimumSizeHint() const {
    // One swatch and its margins, 120, so the least height is that of five stacked rows.
    const int width = qCeil(swatchSize.width() + 2 * outerMargin);
    return QSize(width, heightForWidth(width));
}

int ThemePicker::heightForWidth(int width) const {
    const int columns = columnsFor(width);
    // Rounds up so that a part-filled row counts: five themes in two columns give (5 + 1) / 2 = 3
    // rows, in four columns 8 / 4 = 2.
    const int rows = (int(std::size(themes)) + columns - 1) / columns;
    return qCeil(rows * itemHeight() + (rows - 1) * rowSpacing + 2 * outerMargin);
}

void ThemePicker::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A new width can change the number of columns, which moves items to other rows, so all of
    // them are placed again.
    for (const AppTheme theme : themes) m_items[std::size_t(theme)]->setGeometry(itemRect(theme));
}

QRect ThemePicker::itemRect(AppTheme theme) const {
    // The enum's value is the cell number. With two columns, value 3 lands in the second column of
    // the second row, at x = 2 + 130 = 132. The result is widened to whole pixels, and painting
    // starts from that same rectangle, so buttons and swatches line up.
    const int index = int(theme);
    const int columns = columnsFor(width());
    const qreal x = outerMargin + (index % columns) * (swatchSize.width() + itemSpacing);
    const qreal y = outerMargin + (index / columns) * (itemHeight() + rowSpacing);
    return QRectF(x, y, swatchSize.width(), itemHeight()).toAlignedRect();
}

qreal ThemePicker::swatchScale(AppTheme theme) const {
    // Progress runs from 0 at rest to 1 when hovered. Halfway the scale is 1.015, and at 1.03 a
    // swatch gains 1.74 on its left and right, which fits in the outer margin of 2.
    const QVariant value = m_hoverProgress[std::size_t(theme)].currentValue();
    const qreal progress = value.isValid() ? value.toReal() : 0;
    // Grows to the hover scale only when motion is allowed; the shadow grows either way.
    return 1 + (Motion::hoverScale(true, 1.03) - 1) * progress;
}

qreal ThemePicker::swatchShadowRadius(AppTheme theme) const {
    const QVariant value = m_hoverProgress[std::size_t(theme)].currentValue();
    const qreal progress = value.isValid() ? value.toReal() : 0;
    // From 4 at rest to 10 when fully hovered, so hovering still shows when motion is reduced.
    return 4 + 6 * progress;
}

void ThemePicker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const ColorScheme surrounding = Theme::scheme();
    for (const AppTheme theme : themes) {
        const QRectF item(itemRect(theme));
        const QRectF swatch(item.topLeft(), swatchSize);
        painter.save();
        const qreal scale = swatchScale(theme);
        // Moving the centre to the origin, scaling and moving back makes the swatch grow evenly on
        // all sides. The text is drawn after the restore, so it keeps its size and place.
        painter.translate(swatch.center());
        painter.scale(scale, scale);
        painter.translate(-swatch.center());
        paintThemeSwatch(painter, swatch, theme, theme == m_selected, surrounding);
        painter.restore();

        const QFontMetricsF titleMetrics(titleFont()), subtitleMetrics(subtitleFont());
        qreal y = swatch.bottom() + textGap;
        painter.setFont(titleFont());
        painter.setPen(Theme::primary());
        painter.drawText(QRectF(item.left(), y, item.width(), titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         QString::fromUtf8(title(theme)));
        y += titleMetrics.height() + textGap;
        painter.setFont(subtitleFont());
        painter.setPen(Theme::secondary());
        // A subtitle wider than its swatch ends in an ellipsis instead of being cut off
        // mid-letter.
        const QString words = subtitleMetrics.elidedText(QString::fromUtf8(subtitle(theme)), Qt::ElideRight, item.width());
        painter.drawText(QRectF(item.left(), y, item.width(), subtitleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter, words);
    }
}

QRectF ThemePicker::swatchRect(AppTheme theme) const {
    const QRectF swatch(QRectF(itemRect(theme)).topLeft(), swatchSize);
    // Gives the same rectangle as the painter's scaling in paintEvent, so the shadow stays right
    // under the growing swatch. A change to one needs the same change in the other.
    const qreal scale = swatchScale(theme);
    const QSizeF grown = swatchSize * scale;
    return QRectF(swatch.center() - QPointF(grown.width() / 2, grown.height() / 2), grown);
}

std::vector<ShadowSpec> ThemePicker::castShadows() const {
    // One shadow for each theme, in the picker's coordinates. The corner radius of 12 is scaled
    // along with the swatch, or the shadow's corners would drift from it during a hover.
    std::vector<ShadowSpec> shadows;
    for (const AppTheme theme : themes)
        shadows.push_back(ShadowSpec{swatchRect(theme), 12 * swatchScale(theme), Theme::shadow(), swatchShadowRadius(theme), QPointF(0, 3)});
    return shadows;
}

void ThemePicker::setHovered(std::optional<AppTheme> theme) {
    // Returning early keeps a repeated enter from restarting the animation.
    if (theme == m_hovered) return;
    const auto animation = Motion::gentle(Animation::easeOut(150));
    // The old swatch must be sent back to 0 before m_hovered is overwritten, as its theme is known
    // only from there. Moving from one swatch to the next thus runs both animations at once.
    if (m_hovered) Motion::animate(m_hoverProgress[std::size_t(*m_hovered)], 0.0, animation);
    m_hovered = theme;
    if (m_hovered) Motion::animate(m_hoverProgress[std::size_t(*m_hovered)], 1.0, animation);
    update();
}

void ThemePicker::leave(AppTheme theme) {
    // If another swatch has already become the hovered one, a late leave from this one is ignored
    // and doesn't end the new hover.
    if (m_hovered == theme) setHovered(std::nullopt);
}

void ThemePicker::choose(AppTheme theme) {
    // Choosing the theme already selected still reports it: the options record takes the same
    // value and the theme centre publishes nothing.
    setSelectedTheme(theme);
    // Sent last, when the ring and check states already show the choice. A listener may apply the
    // theme and set off a rebuild, and nothing in the picker is touched after this.
    emit themeChosen(theme);
}

}  // namespace quarrix
