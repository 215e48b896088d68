/*
 * Measures and paints push buttons in three styles and wraps them in a widget with hover, press
 * and keyboard handling. One table of metrics per style feeds both the size and the drawing, so a
 * button sized by its hint has room for what is painted in it. The free functions take all state
 * as arguments; the widget gathers its own state and passes it to them. A press starts a scale
 * animation or a plain repaint, while the accent glow is only described here and handed to the
 * host to paint.
 */
#include "look/styled_button.h"

#include "look/focus_ring.h"
#include "look/fonts.h"
#include "look/icons.h"
#include "look/motion.h"
#include "look/theme.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>

namespace quarrix {
namespace {

// Lengths are in the painter's logical units. Sizing and painting both read them, so a change here
// moves both together.
struct Metrics {
    QFont font;
    qreal horizontalInset;
    qreal verticalInset;  // unused by the accent style, which has a fixed height
    qreal radius;
};

Metrics metricsOf(ButtonStyle style) {
    switch (style) {
    case ButtonStyle::Accent: return {Fonts::rounded(14, QFont::DemiBold), 18, 0, 10};
    case ButtonStyle::InkPill: return {Fonts::rounded(13, QFont::DemiBold), 16, 8, 8};
    case ButtonStyle::SoftPill: return {Fonts::rounded(13, QFont::Medium), 14, 8, 8};
    }
    // Reached only for a value outside the enumerators, since each case returns.
    return {Fonts::rounded(13), 14, 8, 8};
}

constexpr qreal accentHeight = 38;
constexpr qreal symbolGap = 6;

// The symbol is a square as wide as the font's pixel size. This needs a font sized in pixels:
// QFont reports -1 for one sized in points.
qreal symbolSize(const Metrics& metrics) { return metrics.font.pixelSize(); }

}  // namespace

// Rounds the width up so the label isn't cut short: an accent label 50.3 wide without a symbol
// gives 50.3 + 2 * 18 = 86.3, so 87. The gap is added only when a symbol and text stand side by
// side.
QSizeF buttonSize(const QString& text, const std::optional<std::string>& symbol, ButtonStyle style) {
    const Metrics metrics = metricsOf(style);
    const QFontMetricsF fontMetrics(metrics.font);
    qreal width = fontMetrics.horizontalAdvance(text) + 2 * metrics.horizontalInset;
    if (symbol) width += symbolSize(metrics) + (text.isEmpty() ? 0 : symbolGap);
    const qreal height = style == ButtonStyle::Accent ? accentHeight : qCeil(fontMetrics.height()) + 2 * metrics.verticalInset;
    return QSizeF(qCeil(width), height);
}

// The glow takes the tile's own corner radius so that its outline matches. Hover and press in the
// look make no difference here.
std::optional<ShadowSpec> buttonGlow(const QRectF& box, const ButtonLook& look) {
    if (look.style != ButtonStyle::Accent || !look.enabled) return std::nullopt;
    return ShadowSpec{box, metricsOf(look.style).radius, withAlpha(Theme::accent(), 0.35), 10, QPointF(0, 4)};
}

void paintButton(QPainter& painter, const QRectF& box, const QString& text, const std::optional<std::string>& symbol,
                 const ButtonLook& look, qreal scale) {
    const Metrics metrics = metricsOf(look.style);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Scales about the centre of the box, so at 0.97 a box 100 wide is drawn 97 wide, 1.5 in from
    // either side. The layout size is untouched.
    if (scale != 1) {
        painter.translate(box.center());
        painter.scale(scale, scale);
        painter.translate(-box.center());
    }
    QColor foreground;
    painter.setPen(Qt::NoPen);
    switch (look.style) {
    case ButtonStyle::Accent: {
        // The opacity holds until restore(), so it dims the label and symbol as well as the tile.
        if (!look.enabled) painter.setOpacity(0.4);
        painter.setBrush(Theme::accent());
        painter.drawRoundedRect(box, metrics.radius, metrics.radius);
        // White fades out by half the height; beyond that stop the gradient stays clear and the
        // lower half keeps the plain accent.
        QLinearGradient highlight(box.topLeft(), box.bottomLeft());
        highlight.setColorAt(0, withAlpha(Qt::white, look.hovered && look.enabled ? 0.18 : 0.1));
        highlight.setColorAt(0.5, withAlpha(Qt::white, 0));
        painter.setBrush(highlight);
        painter.drawRoundedRect(box, metrics.radius, metrics.radius);
        const qreal edge = 0.8;
        painter.setPen(QPen(withAlpha(Qt::white, 0.22), edge));
        painter.setBrush(Qt::NoBrush);
        // A stroke is centred on its path, so insetting by half its width (0.4) keeps it within
        // the box. The radius shrinks equally, from 10 to 9.6, to stay concentric with the tile.
        painter.drawRoundedRect(box.adjusted(edge / 2, edge / 2, -edge / 2, -edge / 2), metrics.radius - edge / 2,
                                metrics.radius - edge / 2);
        foreground = Theme::onAccent();
        break;
    }
    case ButtonStyle::InkPill: {
        // Disabled dims the tile only; the text keeps its full strength.
        painter.setBrush(withAlpha(Theme::ink(), look.enabled ? (look.hovered ? 0.88 : 1.0) : 0.3));
        painter.drawRoundedRect(box, metrics.radius, metrics.radius);
        foreground = Theme::onInk();
        break;
    }
    case ButtonStyle::SoftPill: {
        // Pressed wins over hovered, and hovering a disabled button leaves the resting tint.
        const qreal alpha = look.pressed ? 0.22 : (look.hovered && look.enabled ? 0.17 : 0.12);
        painter.setBrush(withAlpha(Theme::violet(), alpha));
        painter.drawRoundedRect(box, metrics.radius, metrics.radius);
        foreground = look.enabled ? Theme::primary() : Theme::secondary();
        break;
    }
    }
    const QFontMetricsF fontMetrics(metrics.font);
    const qreal textWidth = fontMetrics.horizontalAdvance(text);
    const qreal glyph = symbol ? symbolSize(metrics) + (text.isEmpty() ? 0 : symbolGap) : 0;
    // Centres symbol, gap and text as one run. With text 60 wide, a symbol of 13 and a gap of 6, a
    // box from 0 to 107 starts the run at 53.5 - 39.5 = 14, the soft pill's inset, and the text at
    // 33.
    qreal x = box.center().x() - (textWidth + glyph) / 2;
    if (symbol) {
        Icons::paint(painter, QRectF(x, box.top(), symbolSize(metrics), box.height()), *symbol, foreground, symbolSize(metrics));
        x += glyph;
    }
    painter.setFont(metrics.font);
    // Text is drawn with the pen, which until here is either off or the accent's thin edge.
    painter.setPen(foreground);
    painter.drawText(QRectF(x, box.top(), textWidth + 1, box.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    painter.restore();
}

StyledButton::StyledButton(const QString& text, ButtonStyle style, QWidget* parent) : QAbstractButton(parent), m_style(style) {
    setText(text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    FocusRing::setShapeRadius(this, metricsOf(style).radius);
    // Start and end both at 1 draw the button at full size before its first press.
    m_scale.setStartValue(1.0);
    m_scale.setEndValue(1.0);
    connect(&m_scale, &QVariantAnimation::valueChanged, this, [this] { update(); });
    connect(this, &QAbstractButton::pressed, this, &StyledButton::followPressed);
    connect(this, &QAbstractButton::released, this, &StyledButton::followPressed);
}

// An empty optional removes the symbol. The size hint depends on it, so the layout is told as well
// as the painting.
void StyledButton::setSymbol(std::optional<std::string> symbol) {
    m_symbol = std::move(symbol);
    updateGeometry();
    update();
}

qreal StyledButton::scale() const {
    const QVariant value = m_scale.currentValue();
    return value.isValid() ? value.toReal() : 1.0;
}

// Serves both signals and reads the direction from isDown(). The soft pill shows a press by its
// tint alone, so it needs only a repaint; the others change scale, and each new value repaints
// through valueChanged.
void StyledButton::followPressed() {
    const bool down = isDown();
    switch (m_style) {
    case ButtonStyle::Accent:
        Motion::animate(m_scale, down ? 0.97 : 1.0, Motion::gentle(Animation::easeOut(120)));
        break;
    case ButtonStyle::InkPill: Motion::animate(m_scale, down ? 0.96 : 1.0, std::nullopt); break;
    case ButtonStyle::SoftPill: update(); break;
    }
    // The glow is painted by the host and follows the press too.
    if (parentWidget()) parentWidget()->update();
}

// Width and height are already whole numbers, so toSize() loses nothing.
QSize StyledButton::sizeHint() const { return buttonSize(text(), m_symbol, m_style).toSize(); }

// The shape is in the button's own coordinates, with its top left at 0, 0. The list is empty when
// there is no glow.
std::vector<ShadowSpec> StyledButton::castShadows() const {
    const auto glow = buttonGlow(QRectF(rect()), {m_style, isEnabled(), isDown(), m_hovered});
    if (!glow) return {};
    return {*glow};
}

void StyledButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintButton(painter, QRectF(rect()), text(), m_symbol, {m_style, isEnabled(), isDown(), m_hovered}, scale());
}

void StyledButton::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        // Runs a full press, release and click, so the key gets the same press feedback as the
        // mouse.
        animateClick();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void StyledButton::enterEvent(QEnterEvent* event) {
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void StyledButton::leaveEvent(QEvent* event) {
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void StyledButton::changeEvent(QEvent* event) {
    // The host paints the glow, which comes and goes with the enabled state.
    if (event->type() == QEvent::EnabledChange && parentWidget()) parentWidget()->update();
    QAbstractButton::changeEvent(event);
}

}  // namespace quarrix
