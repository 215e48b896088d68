/*
 * Draws five small widgets by hand and gives layouts the sizes they need. Setters only store state
 * and ask for a repaint; the paint handlers then read that state together with the current theme
 * colours, so no colour is kept between paints. For the label and the link, the size hints and the
 * painting measure with the same widget font, and both must change together or text is cut
 * although the hint was met. The round button's circle likewise relies on the margin its size hint
 * adds.
 */
#include "window/window_widgets.h"

#include "look/focus_ring.h"
#include "look/fonts.h"
#include "look/icons.h"
#include "look/shadow_cache.h"
#include "look/theme.h"

#include <QFontMetrics>
#include <QPainter>

namespace quarrix {

namespace {

// Counted in the link's size hint and again when its text is placed, so both places must use this
// same gap.
constexpr int symbolGap = 5;

}  // namespace

ElidedLabel::ElidedLabel(const QFont& font, TextStyle style, Qt::TextElideMode mode, QWidget* parent)
    : QWidget(parent), m_style(style), m_mode(mode) {
    setFont(font);
    // The height stays at one line, while the width may shrink below the hint down to the minimum,
    // which is where eliding sets in.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ElidedLabel::setText(const QString& text) {
    if (text == m_text) return;
    m_text = text;
    // The text is only painted, so a screen reader learns it from this name, in full even when the
    // painted text is cut.
    setAccessibleName(text);
    // The hints depend on the text; without this the layout would keep the width of the old one.
    updateGeometry();
    update();
}

QSize ElidedLabel::sizeHint() const {
    // A pixel or two over the advance: eliding measures with rounding the advance does not.
    const QFontMetrics metrics(font());
    return QSize(metrics.horizontalAdvance(m_text) + 2, metrics.height());
}

QSize ElidedLabel::minimumSizeHint() const {
    const QFontMetrics metrics(font());
    // A short text asks for no more than itself, a long one can shrink to about four wide letters
    // and the ellipsis. If that sample measures 50, a text of 30 gives 30 and a text of 400 gives
    // 50.
    return QSize(std::min(metrics.horizontalAdvance(m_text), metrics.horizontalAdvance(QStringLiteral("MMMM…"))),
                 metrics.height());
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(textColor(m_style));
    // Cut anew at each paint from the full text, so widening the label brings the hidden part
    // back.
    const QString shown = QFontMetrics(font()).elidedText(m_text, m_mode, width());
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shown);
}

SymbolButton::SymbolButton(std::string symbol, qreal pointSize, TextStyle style, QWidget* parent)
    : QAbstractButton(parent), m_symbol(std::move(symbol)), m_pointSize(pointSize), m_style(style) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // Half the 1.4 factor of the size hint, which makes the shape practically a circle: point size
    // 12 gives a side of 17 and a radius of 8.4.
    FocusRing::setShapeRadius(this, m_pointSize * 0.7);
}

void SymbolButton::setRestingOpacity(qreal opacity) {
    m_restingOpacity = opacity;
    update();
}

void SymbolButton::setHighlighted(bool highlighted) {
    if (highlighted == m_highlighted) return;
    m_highlighted = highlighted;
    update();
}

QSize SymbolButton::sizeHint() const {
    const int side = qCeil(m_pointSize * 1.4);
    return QSize(side, side);
}

void SymbolButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pointer counts here only when it is over the button itself; the highlight flag lets
    // other code ask for full strength as well.
    painter.setOpacity(m_highlighted || underMouse() ? 1 : m_restingOpacity);
    Icons::paint(painter, QRectF(rect()), m_symbol, textColor(m_style), m_pointSize);
}

LinkButton::LinkButton(const QString& text, std::optional<std::string> symbol, const QFont& font, QWidget* parent)
    : QAbstractButton(parent), m_symbol(std::move(symbol)) {
    setText(text);
    setFont(font);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    FocusRing::setShapeRadius(this, 4);
    // The hint is also the maximum width, so a wide layout does not stretch the clickable area
    // past the text.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

QSize LinkButton::sizeHint() const {
    const QFontMetrics metrics(font());
    int width = metrics.horizontalAdvance(text());
    // The symbol takes a square as high as the line: with height 16 and text 50 wide, the hint is
    // 50 + 16 + 5 + 2 = 73.
    if (m_symbol) width += metrics.height() + symbolGap;
    return QSize(width + 2, metrics.height());
}

QSize LinkButton::minimumSizeHint() const {
    const QFontMetrics metrics(font());
    return QSize(std::min(sizeHint().width(), metrics.horizontalAdvance(QStringLiteral("MMMM…"))), sizeHint().height());
}

void LinkButton::enterEvent(QEnterEvent* event) {
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void LinkButton::leaveEvent(QEvent* event) {
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void LinkButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = isDown() ? withAlpha(Theme::accentText(), 0.7) : Theme::accentText();
    QRectF box(rect());
    const QFontMetrics metrics(font());
    if (m_symbol) {
        const qreal side = metrics.height();
        // A font set in points reports a pixel size of -1, so its point size is used instead.
        Icons::paint(painter, QRectF(box.left(), box.center().y() - side / 2, side, side), *m_symbol, color,
                     font().pixelSize() > 0 ? font().pixelSize() : font().pointSizeF());
        // The text gets what the symbol leaves: of a width of 73 with a side of 16, it starts at
        // 21 and has 52.
        box.setLeft(box.left() + side + symbolGap);
    }
    // The underline goes on a copy, since changing the widget's own font while painting would ask
    // for another repaint.
    QFont shown = font();
    shown.setUnderline(m_hovered);
    painter.setFont(shown);
    painter.setPen(color);
    painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, metrics.elidedText(text(), Qt::ElideMiddle, int(box.width())));
}

RoundButton::RoundButton(std::string symbol, qreal diameter, QWidget* parent)
    : QAbstractButton(parent), m_symbol(std::move(symbol)), m_diameter(diameter) {
    setCursor(Qt::PointingHandCursor);
    // Needs the diameter, which the initializer list has already set by now.
    setFixedSize(sizeHint());
    FocusRing::setShapeRadius(this, diameter / 2);
}

QSize RoundButton::sizeHint() const {
    // Room for the shadow below the circle.
    const int side = qCeil(m_diameter);
    return QSize(side + 8, side + 8);
}

void RoundButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Centred, then raised by 2 to leave more room below. A diameter of 30 in a side of 38 puts
    // the circle at x 4, y 2, with 6 left under it.
    const QRectF circle((width() - m_diameter) / 2, (height() - m_diameter) / 2 - 2, m_diameter, m_diameter);
    // Painted first, so the circle covers the part of the shadow beneath it.
    ShadowCache::paint(painter, ShadowSpec{circle, m_diameter / 2, Theme::shadow(), 4, QPointF(0, 2)});
    painter.setPen(Qt::NoPen);
    painter.setBrush(isDown() ? Theme::chip().darker(108) : Theme::chip());
    painter.drawEllipse(circle);
    Icons::paint(painter, circle, m_symbol, textColor(TextStyle::Primary), 15);
}

CountBadge::CountBadge(int diameter, QWidget* parent) : QWidget(parent) { setFixedSize(diameter, diameter); }

// The badge has a fixed size, so new text needs only a repaint; it is neither cut nor scaled, and
// the caller must keep it short enough for the circle.
void CountBadge::setText(const QString& text) {
    m_text = text;
    update();
}

void CountBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::chip());
    painter.drawEllipse(QRectF(rect()));
    painter.setFont(Fonts::rounded(11, QFont::DemiBold));
    painter.setPen(Theme::accentText());
    painter.drawText(rect(), Qt::AlignCenter, m_text);
}

}  // namespace quarrix
