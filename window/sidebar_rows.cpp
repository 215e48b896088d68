/*
 * Paints and animates the clickable parts of the sidebar: section headers, tool rows, the pill for
 * tools out of view and the tip card. They share HoverButton, whose hover value runs between 0 and
 * 1; headers add a turn for the chevron, rows and the pill a presence for fading. Each change of
 * such a value asks for a repaint, and paintEvent() reads the current values, so the setters only
 * start animations. Motion::gentle() may give no animation, and then the end state is applied at
 * once. Rows and the tip card report their shadows through castShadows(), while the pill paints
 * its own inside its margin.
 */
#include "window/sidebar_rows.h"

#include "app/app_texts.h"
#include "look/fonts.h"
#include "look/icon_chip.h"
#include "look/icons.h"
#include "look/motion.h"
#include "look/pastel_background.h"
#include "look/theme.h"
#include "look/tool_colors.h"
#include "window/tool_sidebar_model.h"

#include <QFontMetricsF>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <cmath>

namespace quarrix {
namespace {

// Shared by the rows and the tip card, and used for both fill and shadow, so that their corners
// match.
constexpr qreal rowRadius = Theme::smallRadius + 2;
// Rows sit 2 in from the sidebar's content edge, so the selection bar, which hangs 1.5 over the
// row's leading edge, is not cut off.
constexpr qreal rowInset = 2;

void setUpButton(QAbstractButton* button) {
    button->setCursor(Qt::PointingHandCursor);
    // Reached with the Tab key only; a click leaves the keyboard focus where it was.
    button->setFocusPolicy(Qt::TabFocus);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void initialise(QVariantAnimation& animation, double value, QWidget* repaint) {
    // With equal start and end values the animation has a current value before it has ever run, so
    // the first paint reads the intended state.
    animation.setStartValue(value);
    animation.setEndValue(value);
    QObject::connect(&animation, &QVariantAnimation::valueChanged, repaint, qOverload<>(&QWidget::update));
}

// A font of `size` shrunk down to 0.85 of it until the text fits `width`, as a label that may
// shrink before it truncates.
QFont fitted(QFont font, const QString& text, qreal width) {
    // The font has to carry a pixel size, since pixelSize() gives -1 for one set in points.
    const qreal full = font.pixelSize();
    // Stops at the first size that fits; if none does, the smallest one tried is returned. Pixel
    // sizes are whole numbers, so several steps can give the same size: a font of 14 tries 14, 13
    // and 12.
    for (qreal scale = 1.0; scale >= 0.85; scale -= 0.025) {
        font.setPixelSize(qMax(1, qRound(full * scale)));
        if (QFontMetricsF(font).horizontalAdvance(text) <= width) break;
    }
    return font;
}

// Shrinks first and cuts with an ellipsis only what still doesn't fit at the smallest size. The
// cut is measured with the shrunk font, the one that draws the text. The colour is the pen the
// caller has set.
void drawFittedText(QPainter& painter, const QRectF& box, const QString& text, const QFont& font) {
    const QFont shrunk = fitted(font, text, box.width());
    painter.setFont(shrunk);
    painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(shrunk).elidedText(text, Qt::ElideRight, box.width()));
}

// Multiplies the alpha the colour already has: 0.8 with a factor of 0.5 becomes 0.4.
QColor withExtraAlpha(QColor color, qreal factor) { return withAlpha(color, color.alphaF() * factor); }

}  // namespace

// HoverButton -------------------------------------------------------------------------------------

HoverButton::HoverButton(int hoverDurationMs, QWidget* parent) : QAbstractButton(parent), m_duration(hoverDurationMs) {
    initialise(m_hover, 0.0, this);
}

void HoverButton::enterEvent(QEnterEvent* event) {
    Motion::animate(m_hover, 1.0, Motion::gentle(Animation::easeOut(m_duration)));
    QAbstractButton::enterEvent(event);
}

void HoverButton::keyPressEvent(QKeyEvent* event) {
    // A plain Return clicks the button and goes no further, so the base class can't act on it a
    // second time. With a modifier such as Ctrl held, the key is left to the base class.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        animateClick();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void HoverButton::leaveEvent(QEvent* event) {
    Motion::animate(m_hover, 0.0, Motion::gentle(Animation::easeOut(m_duration)));
    QAbstractButton::leaveEvent(event);
}

// CategoryHeader ----------------------------------------------------------------------------------

CategoryHeader::CategoryHeader(ToolCategory category, QWidget* parent) : HoverButton(120, parent), m_category(category) {
    setUpButton(this);
    setText(toQString(rawValue(category)));
    setAccessibleName(text());
    // A turn of 1 is the open state. The header starts open, and the tooltip below is asked for
    // with the same state.
    initialise(m_turn, 1.0, this);
    setToolTip(ToolSidebarModel::headerHelp(category, true));
}

void CategoryHeader::setExpanded(bool expanded, bool animated) {
    m_expanded = expanded;
    setToolTip(ToolSidebarModel::headerHelp(m_category, expanded));
    // The chevron goes to 1 for open and 0 for closed. No animation is passed on when the caller
    // wants none or when Motion::gentle() gives none.
    Motion::animate(m_turn, expanded ? 1.0 : 0.0, animated ? Motion::gentle(Animation::easeOut(380)) : std::nullopt);
    update();
}

// 5 above and below the text, and 2 under the button.
QSize CategoryHeader::sizeHint() const { return QSize(200, 26); }

void CategoryHeader::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The left inset lines the header up with the rows, and the 2 left free at the bottom separate
    // it from what follows.
    const QRectF box = QRectF(rect()).adjusted(rowInset, 0, 0, -2);
    if (hover() > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(withExtraAlpha(Theme::card(), 0.45 * hover()));
        painter.drawRoundedRect(box, Theme::smallRadius, Theme::smallRadius);
    }
    const QRectF content = box.adjusted(8, 5, -8, -5);
    // The chevron, 12 wide at the trailing end, turned down while the section is open.
    const QRectF chevron(content.right() - 12, content.top(), 12, content.height());
    // The painter is moved to the chevron's centre, turned and moved back, so the arrow turns on
    // the spot: 0 points right, 0.5 stands at 45 degrees, 1 points down. Restoring afterwards
    // keeps the count and the title upright.
    painter.save();
    painter.translate(chevron.center());
    painter.rotate(90 * m_turn.currentValue().toDouble());
    painter.translate(-chevron.center());
    Icons::paint(painter, chevron, "chevron.right", Theme::secondary(), 9);
    painter.restore();

    // The count on a faint violet capsule, 8 before the chevron.
    QFont countFont = Fonts::rounded(10.5, QFont::DemiBold);
    const QString count = QString::number(ToolSidebarModel::toolsIn(m_category));
    const QFontMetricsF countMetrics(countFont);
    const QSizeF capsuleSize(countMetrics.horizontalAdvance(count) + 12, countMetrics.height() + 3);
    // The header is laid out from the trailing end. At a width of 200 the content runs from 10 to
    // 192 and the chevron starts at 180. A count 12 wide then gets a capsule 24 wide from 148 to
    // 172, and the title has to end at 140.
    const QRectF capsule(chevron.left() - 8 - capsuleSize.width(), content.center().y() - capsuleSize.height() / 2,
                         capsuleSize.width(), capsuleSize.height());
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(Theme::violet(), 0.12));
    painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    painter.setFont(countFont);
    painter.setPen(Theme::accentText());
    painter.drawText(capsule, Qt::AlignCenter, count);

    QFont titleFont = Fonts::rounded(10.5, QFont::DemiBold);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    painter.setFont(titleFont);
    painter.setPen(underMouse() ? Theme::primary() : Theme::secondary());
    // Capitals are for painting only; text() and the accessible name keep the normal spelling.
    painter.drawText(QRectF(content.left(), content.top(), capsule.left() - 8 - content.left(), content.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, text().toUpper());
}



// SidebarRow --------------------------------------------------------------------------------------

SidebarRow::SidebarRow(Tool tool, QWidget* parent)
    : SidebarRow(tool, std::string(symbol(tool)), toolColor(tool), toQString(title(tool)), QString(), parent) {}

// Makes the row for the settings. It carries no tool, and it is the row made here with a key text
// for paintEvent() to draw as a keycap.
SidebarRow* SidebarRow::settings(QWidget* parent) {
    auto* row = new SidebarRow(std::nullopt, "gearshape.fill", QColor::fromRgbF(0.55f, 0.52f, 0.68f),
                               ToolSidebarModel::settingsTitle(), ToolSidebarModel::settingsKeys(), parent);
    row->setToolTip(ToolSidebarModel::settingsHelp());
    return row;
}

SidebarRow::SidebarRow(std::optional<Tool> tool, std::string symbol, QColor color, QString title, QString keys,
                       QWidget* parent)
    : HoverButton(0, parent), m_tool(tool), m_symbol(std::move(symbol)), m_color(color), m_keys(std::move(keys)) {
    setUpButton(this);
    setText(title);
    setAccessibleName(title);
    // Checked is how assistive tools learn which row is the selected one; clicks never toggle it.
    setCheckable(true);
    // A new row is fully there; only arrive() and leave() move the presence.
    initialise(m_presence, 1.0, this);
    // Shadows come and go with the row's presence; the host must repaint where they were.
    connect(&m_presence, &QVariantAnimation::valueChanged, this, [this] { updateCastShadows(this); });
    // Comes only when a run reaches its end, since stopping one midway does not emit finished. A
    // leaving row is therefore hidden after it has faded out, and one that arrives again in the
    // meantime stays.
    connect(&m_presence, &QVariantAnimation::finished, this, [this] {
        updateCastShadows(this);
        if (m_leaving) {
            m_leaving = false;
            hide();
        }
    });
}

void SidebarRow::setSelected(bool selected) {
    // Setting the same state again costs no repaint.
    if (selected == m_selected) return;
    m_selected = selected;
    setChecked(selected);
    update();
    // The selected row's shadow falls outside the row itself, so the row's own update() doesn't
    // cover it.
    updateCastShadows(this);
}

// Shows the row and fades it in after a delay. Different delays let several rows come in one after
// the other.
void SidebarRow::arrive(int delayMs) {
    // Cleared first: a row caught on its way out would otherwise be hidden at the end of this run.
    m_leaving = false;
    show();
    const auto animation = Motion::gentle(Animation::easeOut(380));
    if (!animation) {
        Motion::animate(m_presence, 1.0, std::nullopt);
        return;
    }
    // Held at "gone" through its delay, then in over the spring's time.
    m_presence.stop();
    // Removes the keys of the run before, or an old delay key would stay in the new one at the
    // wrong place.
    m_presence.setKeyValues({});
    m_presence.setStartValue(0.0);
    m_presence.setEndValue(1.0);
    m_presence.setDuration(animation->durationMs + delayMs);
    // The delay is part of the run: the value is 0 at the start and still 0 at this key. With a
    // duration of 380 and a delay of 120 the run takes 500 and the key sits at 0.24, so the rise
    // begins after 120.
    m_presence.setKeyValueAt(double(delayMs) / (animation->durationMs + delayMs), 0.0);
    // A curve over the whole run would bend the part after the delay as well, so time stays even
    // here and paintEvent() does the easing.
    m_presence.setEasingCurve(QEasingCurve::Linear);
    m_presence.start();
}

// Fades the row out and leaves the hiding to the finished handler. A row that is already hidden
// needs nothing, and without an animation it is hidden at once.
void SidebarRow::leave() {
    if (isHidden()) return;
    const auto animation = Motion::gentle(Animation::easeOut(120));
    if (!animation) {
        hide();
        return;
    }
    m_leaving = true;
    m_presence.stop();
    m_presence.setKeyValues({});
    // Starts from the presence reached so far: a row only half arrived goes from 0.5 to 0, not
    // from 1.
    m_presence.setStartValue(m_presence.currentValue().toDouble());
    m_presence.setEndValue(0.0);
    m_presence.setDuration(animation->durationMs);
    // The curve is on the animation itself this time, which is why paintEvent() takes a leaving
    // row's value as it is.
    m_presence.setEasingCurve(animation->curve);
    m_presence.start();
}

QSize SidebarRow::sizeHint() const { return QSize(200, rowHeight); }

QRectF SidebarRow::background() const { return QRectF(rect()).adjusted(rowInset, 0, 0, 0); }

// Six in from the background's left edge, which puts the chip at 8 to 38 across and 5 to 35 down.
QRectF SidebarRow::chipBox() const { return QRectF(background().left() + 6, 5, 30, 30); }

// The shadows for the host to paint outside the row. Below a presence of 1 the list is empty and
// paintEvent() draws the chip's shadow itself, so the chip's shadow is drawn by one of the two and
// not by both.
std::vector<ShadowSpec> SidebarRow::castShadows() const {
    std::vector<ShadowSpec> shadows;
    const qreal presence = m_presence.currentValue().toDouble();
    if (presence < 1) return shadows;  // a moving row has no shadow to leave behind
    if (m_selected) shadows.push_back(ShadowSpec{background(), rowRadius, Theme::shadow(), 6, QPointF(0, 2)});
    for (const auto& shadow : iconChipShadows(chipBox(), m_color, Theme::scheme())) shadows.push_back(shadow);
    return shadows;
}

void SidebarRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Arriving rows come down 10 from above while they fade in. Between its progress keys the
    // animation is linear: ease it here, like a spring that hardly overshoots.
    const qreal presence = m_presence.currentValue().toDouble();
    // A presence of 0.5 on the way in eases to 0.875, so the row is painted at that opacity and
    // 1.25 above its place.
    const qreal eased = m_leaving ? presence : QEasingCurve(QEasingCurve::OutCubic).valueForProgress(presence);
    painter.setOpacity(eased);
    // A leaving row fades where it stands.
    if (!m_leaving) painter.translate(0, -10 * (1 - eased));

    const QRectF box = background();
    // Selection goes before hover, so the selected row looks the same under the pointer. A fill
    // left transparent is not drawn at all.
    QColor fill = Qt::transparent;
    if (m_selected) fill = Theme::card();
    else if (hover() > 0) fill = withExtraAlpha(Theme::card(), 0.5);
    if (fill.alpha() > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(box, rowRadius, rowRadius);
    }
    if (m_selected) {
        // With the background starting at 2, the bar covers 0.5 to 3.5, half on the row and half
        // beside it, and stays inside the widget.
        const QRectF bar(box.left() - 1.5, box.center().y() - 8, 3, 16);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::accentGradient(bar));
        painter.drawRoundedRect(bar, 1.5, 1.5);
    }
    if (presence < 1) {
        // While moving, the chip's shadow goes with it.
        for (const auto& shadow : iconChipShadows(chipBox(), m_color, Theme::scheme())) ShadowCache::paint(painter, shadow);
    }
    paintIconChipBody(painter, chipBox(), m_symbol, m_color, Theme::scheme());

    // The limit for the text, moved left when there is a keycap. In a row 200 wide it is 194; keys
    // 30 wide make a cap from 152 to 194, and the text then ends at 144.
    qreal right = box.right() - 6;
    if (!m_keys.isEmpty()) {
        const QFont keyFont = Fonts::rounded(11, QFont::Medium);
        const QFontMetricsF metrics(keyFont);
        const QSizeF keySize(metrics.horizontalAdvance(m_keys) + 12, metrics.height() + 4);
        const QRectF cap(right - keySize.width(), box.center().y() - keySize.height() / 2, keySize.width(), keySize.height());
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(Theme::violet(), 0.1));
        painter.drawRoundedRect(cap, 5, 5);
        painter.setFont(keyFont);
        painter.setPen(Theme::secondary());
        painter.drawText(cap, Qt::AlignCenter, m_keys);
        right = cap.left() - 8;
    }
    painter.setPen(m_selected ? Theme::primary() : Theme::secondary());
    // The text starts 11 after the chip, at 49, and ends at the limit worked out above.
    const QRectF textBox(chipBox().right() + 11, box.top(), right - chipBox().right() - 11, box.height());
    // The selected row's heavier font is wider, so a title may be shrunk or cut there that fits in
    // full when not selected.
    drawFittedText(painter, textBox, text(), Fonts::rounded(13.5, m_selected ? QFont::DemiBold : QFont::Normal));
}



// MoreToolsPill -----------------------------------------------------------------------------------

namespace {

constexpr int pillMargin = MoreToolsPill::margin;

QColor pillFill() {
    return Theme::scheme() == ColorScheme::Dark ? QColor::fromRgbF(0.21f, 0.18f, 0.29f) : QColor(Qt::white);
}

// Used for both measuring in sizeHint() and painting, so the text has the width the capsule was
// made for.
QFont pillFont() { return Fonts::rounded(11, QFont::DemiBold); }

}  // namespace

MoreToolsPill::MoreToolsPill(bool up, QWidget* parent) : HoverButton(120, parent), m_up(up) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setToolTip(ToolSidebarModel::moreToolsHelp(up));
    initialise(m_presence, 0.0, this);
    // Hides the pill once it has faded out. A run that ends at 1 leaves it on screen.
    connect(&m_presence, &QVariantAnimation::finished, this, [this] {
        if (m_presence.currentValue().toDouble() <= 0) hide();
    });
}

void MoreToolsPill::setShown(bool shown) {
    // Compares with where the pill is heading, not with how it looks now. While it fades out it
    // counts as not shown, so asking for it again brings it back and a second request to hide it
    // changes nothing.
    if (shown == (isVisible() && m_presence.endValue().toDouble() > 0)) return;
    // Must come before the animation, which is used only when the pill is visible.
    if (shown) show();
    const auto animation = Motion::gentle(Animation::easeOut(180));
    Motion::animate(m_presence, shown ? 1.0 : 0.0, isVisible() ? animation : std::nullopt);
    // With no animation the pill is hidden here, without waiting for a run to finish.
    if (!shown && !animation) hide();
}

void MoreToolsPill::setCount(int count) {
    if (count == m_count) return;
    m_count = count;
    setText(ToolSidebarModel::moreToolsText(count));
    setAccessibleName(text());
    updateGeometry();
    // The new text changes the width. Resizing here applies it at once, without depending on a
    // layout to do so.
    resize(sizeHint());
    update();
}

QSize MoreToolsPill::sizeHint() const {
    const QFontMetricsF metrics(pillFont());
    // Padding, the chevron, the gap and padding again around the text. paintEvent() starts the
    // text 14 after the left padding, the chevron's 9 and the gap's 5, so the two have to change
    // together.
    const qreal width = 11 + 9 + 5 + metrics.horizontalAdvance(text()) + 11;
    const qreal height = 5 + metrics.height() + 5;
    // Rounded up so that a fraction can't cut the text: 96.3 becomes 97 before the margins are
    // added.
    return QSize(qCeil(width) + 2 * pillMargin, qCeil(height) + 2 * pillMargin);
}

QRect MoreToolsPill::capsule() const { return rect().adjusted(pillMargin, pillMargin, -pillMargin, -pillMargin); }

// Only the visible capsule acts as the button; the margin around it is there for the shadow.
bool MoreToolsPill::hitButton(const QPoint& position) const { return capsule().contains(position); }

// Finds the widget under the pill at a point given in the pill's coordinates. The pill lies on
// top, so it is made transparent to the mouse for the length of the search and childAt() looks
// past it. The result is null when nothing else is there.
QWidget* MoreToolsPill::widgetBelow(const QPoint& position) {
    QWidget* top = window();
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    QWidget* below = top->childAt(mapTo(top, position));
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    return below == this ? nullptr : below;
}

// Splits mouse events between the pill and the widget beneath it. The press chooses: on the
// capsule it is the pill's, on the margin it goes to the widget below. Later moves and the release
// follow the same choice, so a drag that started on a row stays with that row even if it crosses
// the capsule.
bool MoreToolsPill::event(QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick && type != QEvent::MouseMove &&
        type != QEvent::MouseButtonRelease)
        return HoverButton::event(event);
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint position = mouse->position().toPoint();
    // The shadow margin lies over the list's edge rows: a click there is theirs.
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick)
        m_passedTo = capsule().contains(position) ? nullptr : widgetBelow(position);
    if (!m_passedTo) return HoverButton::event(event);
    QWidget* target = m_passedTo;
    // The position is taken through the window into the target's own coordinates; the scene and
    // global positions do not depend on the receiver and are passed on as they are.
    QMouseEvent passed(type, target->mapFrom(window(), mapTo(window(), position)), mouse->scenePosition(),
                       mouse->globalPosition(), mouse->button(), mouse->buttons(), mouse->modifiers(),
                       mouse->pointingDevice());
    QCoreApplication::sendEvent(target, &passed);
    // buttons() no longer includes the button just released, so the target is kept until the last
    // one is up.
    if (type == QEvent::MouseButtonRelease && mouse->buttons() == Qt::NoButton) m_passedTo = nullptr;
    return true;
}

void MoreToolsPill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal hover = this->hover();
    const qreal presence = m_presence.currentValue().toDouble();
    painter.setOpacity(presence);
    painter.translate(0, (m_up ? -6 : 6) * (1 - presence));  // arrives from its edge
    const QRectF capsule = QRectF(rect()).adjusted(pillMargin, pillMargin, -pillMargin, -pillMargin);
    // Blends between the normal size and the full hover size: where that is 1.04, a hover of 0.5
    // gives 1.02. The moves around scale() below keep the capsule's centre in place.
    const qreal scale = 1 + (Motion::hoverScale(true, 1.04) - 1) * hover;
    painter.translate(capsule.center());
    painter.scale(scale, scale);
    painter.translate(-capsule.center());
    const qreal radius = capsule.height() / 2;
    // The shadow widens from 5 to 8 with the hover, as if the pill were lifted.
    ShadowCache::paint(painter, ShadowSpec{capsule, radius, Theme::shadow(), 5 + 3 * hover, QPointF(0, 2)});
    painter.setPen(Qt::NoPen);
    painter.setBrush(pillFill());
    painter.drawRoundedRect(capsule, radius, radius);
    painter.setPen(QPen(QBrush(Theme::edge(capsule)), 0.8));
    painter.setBrush(Qt::NoBrush);
    // Moved in by half the pen's width of 0.8, so the line lies wholly inside the capsule.
    painter.drawRoundedRect(capsule.adjusted(0.4, 0.4, -0.4, -0.4), radius - 0.4, radius - 0.4);

    const QRectF content = capsule.adjusted(11, 0, -11, 0);
    Icons::paint(painter, QRectF(content.left(), content.top(), 9, content.height()), m_up ? "chevron.up" : "chevron.down",
                 Theme::accentText(), 9);
    painter.setFont(pillFont());
    painter.setPen(Theme::accentText());
    painter.drawText(content.adjusted(14, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
}



// TipCard -----------------------------------------------------------------------------------------

TipCard::TipCard(QWidget* parent) : HoverButton(150, parent) {
    setUpButton(this);
    // Sets the tooltip and the accessible name too, so the card has both before anyone reports the
    // menu's real state.
    setMenuEnabled(true);
}

// The texts and the colour of the second line depend on this state, so the tooltip, the accessible
// name and the painting are renewed together.
void TipCard::setMenuEnabled(bool enabled) {
    m_menuEnabled = enabled;
    setToolTip(ToolSidebarModel::tipHelp(enabled));
    setAccessibleName(ToolSidebarModel::tipTitle() + QStringLiteral(", ") + ToolSidebarModel::tipSubtitle(enabled));
    update();
}

QSize TipCard::sizeHint() const { return QSize(200, 46); }

std::vector<ShadowSpec> TipCard::castShadows() const {
    return {surfaceShadow(SurfaceLevel::Card, QRectF(rect()), rowRadius)};
}

void TipCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    paintSurfaceBody(painter, box, SurfaceLevel::Card, rowRadius, Border::Solid, SurfaceEnvironment::of(this));
    // A faint tint over the finished surface, from pink at the top left through violet to nothing
    // at the bottom right.
    QLinearGradient wash(box.topLeft(), box.bottomRight());
    wash.setColorAt(0, withAlpha(Theme::pink(), 0.1));
    wash.setColorAt(0.5, withAlpha(Theme::violet(), 0.06));
    wash.setColorAt(1, Qt::transparent);
    painter.setPen(Qt::NoPen);
    painter.setBrush(wash);
    painter.drawRoundedRect(box, rowRadius, rowRadius);

    const QRectF logo(box.left() + 6 + 1, box.center().y() - 15, 30, 30);
    painter.save();
    painter.translate(logo.center());
    // Tilts the logo a little to the left around its own centre. The shadow is painted under the
    // same rotation and so keeps to the logo's edges.
    painter.rotate(-6);
    painter.translate(-logo.center());
    ShadowCache::paint(painter, logoShadow(logo));
    paintLogo(painter, logo);
    painter.restore();

    // Slides 2 to the right as the hover grows: on a card 200 wide it starts at 181, and at 183
    // under the pointer.
    const QRectF chevron(box.right() - 6 - 4 - 9 + 2 * hover(), box.top(), 9, box.height());
    Icons::paint(painter, chevron, "chevron.right", Theme::accentText(), 9);

    const qreal textLeft = logo.right() + 11;
    // The text runs from the logo to the chevron: on a card 200 wide from 48 to 177 at rest, a
    // width of 129.
    const qreal textWidth = chevron.left() - 4 - textLeft;
    const QFont titleFont = Fonts::rounded(12.5, QFont::DemiBold);
    const QFont lineFont = Fonts::rounded(10.5);
    const qreal titleHeight = QFontMetricsF(titleFont).height(), lineHeight = QFontMetricsF(lineFont).height();
    // Centres the two lines as one block, whatever heights the fonts have.
    const qreal top = box.center().y() - (titleHeight + lineHeight) / 2;
    painter.setPen(Theme::primary());
    drawFittedText(painter, QRectF(textLeft, top, textWidth, titleHeight), ToolSidebarModel::tipTitle(), titleFont);
    // Orange marks the line that says the menu is not turned on.
    painter.setPen(m_menuEnabled ? Theme::secondary() : QColor::fromRgbF(0.9f, 0.45f, 0.1f));
    drawFittedText(painter, QRectF(textLeft, top + titleHeight, textWidth, lineHeight),
                   ToolSidebarModel::tipSubtitle(m_menuEnabled), lineFont);
}



}  // namespace quarrix
