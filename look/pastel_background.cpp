/*
 * Paints a window's ground, the stripes and the logo through free functions that draw on the
 * caller's painter; the two widgets mostly choose the rectangle and call them. Colours are read
 * from Theme at each call and not kept here, so a new palette shows at the next repaint. Functions
 * that change the painter's state save and restore it. A logo widget only describes its shadow:
 * the host paints it after its own background and before Qt paints the child widgets, so it lies
 * beneath them.
 */
#include "look/pastel_background.h"

#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace quarrix {
namespace {

void paintGlow(QPainter& painter, const QRectF& rect, QPointF centre, qreal radius, const QColor& color) {
    QRadialGradient gradient(centre, radius);
    gradient.setColorAt(0, color);
    QColor clear = color;
    // The same colour at zero alpha, so only the opacity falls towards the rim.
    clear.setAlphaF(0);
    gradient.setColorAt(1, clear);
    // Fill only where the glow reaches: the rest of a large window would be painted clear.
    const QRectF reach = QRectF(centre - QPointF(radius, radius), QSizeF(2 * radius, 2 * radius)).intersected(rect);
    painter.fillRect(reach, gradient);
}

}  // namespace

void paintPastelBackground(QPainter& painter, const QRectF& rect, bool effectiveGlass) {
    painter.save();
    QLinearGradient backdrop(rect.topLeft(), rect.bottomRight());
    // The divisor is 2.0 to get stops 0, 0.5 and 1; integer division would put the middle colour
    // at 0.
    for (int index = 0; index < 3; ++index) backdrop.setColorAt(index / 2.0, Theme::backdrop(index));
    painter.setOpacity(effectiveGlass ? 0.78 : 1.0);
    painter.fillRect(rect, backdrop);
    // Only the gradient is thinned for glass; the glows keep their own alpha.
    painter.setOpacity(1);
    paintGlow(painter, rect, rect.topLeft(), 520, Theme::glow(0));
    paintGlow(painter, rect, QPointF(rect.right(), rect.center().y()), 560, Theme::glow(1));
    paintGlow(painter, rect, rect.bottomLeft(), 520, Theme::glow(2));
    painter.restore();
}

PastelBackground::PastelBackground(QWidget* parent) : QWidget(parent) {}

void PastelBackground::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const SurfaceEnvironment environment = SurfaceEnvironment::of(this);
    // The desktop can only show through a window that was made translucent.
    const bool glass = environment.effectiveGlass() && window()->testAttribute(Qt::WA_TranslucentBackground);
    if (glass) {
        // Source mode replaces the pixels, where blending a transparent colour over them would
        // change nothing. SourceOver must be back before the gradient and glows, which have to
        // blend.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(rect(), Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    paintPastelBackground(painter, QRectF(rect()), glass);
    paintCastShadows(this, painter);
}

QColor stripeColor() {
    QColor stripe = Theme::violet();
    stripe.setAlphaF(0.07f);
    return stripe;
}

void paintStripes(QPainter& painter, const QRectF& rect) { paintStripes(painter, rect, stripeColor()); }

void paintStripes(QPainter& painter, const QRectF& rect, const QColor& color) {
    const qreal width = rect.width(), height = rect.height();
    // In this case the loop below would not run even once, as for a 0 × 0 rectangle.
    if (-height >= width) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(rect);
    painter.setPen(QPen(color, 9, Qt::SolidLine, Qt::FlatCap));
    // Each stripe rises at 45° from the bottom edge to the top. Starting at -height covers the top
    // left corner too: 100 × 50 gives x = -50, -28, -6, 16, 38, 60 and 82, and the clip cuts what
    // sticks out at the sides.
    for (qreal x = -height; x < width; x += 22)
        painter.drawLine(rect.topLeft() + QPointF(x, height), rect.topLeft() + QPointF(x + height, 0));
    painter.restore();
}

namespace {

// The program's mark, drawn rather than shipped as a picture so it is sharp at every size: a
// tile in the brand gradient with a white ring whose tail ends in a spark. Brand colours, not
// theme colours: the mark is the same in every theme.
void paintBrandMark(QPainter& painter, const QRectF& square) {
    // Every length is a share of the width; the height is not read, so the rectangle must be
    // square.
    const qreal s = square.width();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(square.topLeft());
    QLinearGradient brand(0, 0, s, s);
    brand.setColorAt(0, Theme::brandPink());
    brand.setColorAt(0.5, Theme::brandViolet());
    brand.setColorAt(1, Theme::brandPurple());
    QPainterPath tile;
    tile.addRoundedRect(QRectF(0, 0, s, s), 0.225 * s, 0.225 * s);
    painter.fillPath(tile, brand);
    QLinearGradient gloss(0, 0, 0, s);
    gloss.setColorAt(0, QColor::fromRgbF(1, 1, 1, 0.28f));
    gloss.setColorAt(0.55, QColor::fromRgbF(1, 1, 1, 0));
    painter.fillPath(tile, gloss);
    painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.5f), qMax(0.5, s / 96)));
    // Inset by half of s / 96, so the line stays inside the tile: at 96 it is 1 wide and inset
    // 0.5.
    painter.drawRoundedRect(QRectF(0, 0, s, s).adjusted(s / 192, s / 192, -s / 192, -s / 192), 0.225 * s, 0.225 * s);

    QPen ring(Qt::white, 0.105 * s, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(ring);
    painter.setBrush(Qt::NoBrush);
    const QRectF circle(0.24 * s, 0.22 * s, 0.46 * s, 0.46 * s);
    painter.drawEllipse(circle);
    painter.drawLine(QPointF(0.58 * s, 0.58 * s), QPointF(0.655 * s, 0.655 * s));
    // The spark: four points, as a star with concave sides.
    const QPointF centre(0.775 * s, 0.775 * s);
    const qreal outer = 0.115 * s, inner = 0.03 * s;
    QPainterPath spark;
    for (int point = 0; point < 8; ++point) {
        // Steps of 45° from straight up, as y grows downwards: even points reach out to the tips,
        // odd ones stay near the centre.
        const qreal angle = point * M_PI / 4 - M_PI / 2;
        const qreal reach = point % 2 ? inner : outer;
        const QPointF at = centre + QPointF(std::cos(angle) * reach, std::sin(angle) * reach);
        point ? spark.lineTo(at) : spark.moveTo(at);
    }
    spark.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawPath(spark);
    painter.restore();
}

}  // namespace

void paintLogo(QPainter& painter, const QRectF& square) { paintBrandMark(painter, square); }

// Draws each size afresh instead of scaling one picture. QPixmap needs a running QGuiApplication.
QIcon logoIcon() {
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        paintBrandMark(painter, QRectF(0, 0, size, size));
        // The painter must let go of the image before it is converted.
        painter.end();
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

// All lengths grow with the width: a square of 50 gives 11, 7 and a shift of 3 downwards.
ShadowSpec logoShadow(const QRectF& square) {
    QColor glow = Theme::accent();
    glow.setAlphaF(0.22f);
    const qreal size = square.width();
    return ShadowSpec{square, size * 0.22, glow, size * 0.14, QPointF(0, size * 0.06)};
}

LogoImage::LogoImage(qreal size, QWidget* parent) : QWidget(parent), m_size(size) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Rounded up so a fractional size is not cut off: 27.5 asks for 28, and the mark is still drawn at
// 27.5.
QSize LogoImage::sizeHint() const { return QSize(qCeil(m_size), qCeil(m_size)); }

// In the widget's own coordinates, for the same square paintEvent fills. The shadow reaches past
// the widget, whose own painting is clipped to its bounds.
std::vector<ShadowSpec> LogoImage::castShadows() const {
    return {logoShadow(QRectF(QPointF(0, 0), QSizeF(m_size, m_size)))};
}

void LogoImage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintLogo(painter, QRectF(QPointF(0, 0), QSizeF(m_size, m_size)));
}

}  // namespace quarrix
