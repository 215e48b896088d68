#include "look/pastel_background.h"

#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace quarrix {
namespace {

void paintGlow(QPainter& painter, const QRectF& rect, QPointF centre, qreal radius, const QColor& color) {
    QRadialGradient gradient(centre, radius);
    gradient.setColorAt(0, color);
    QColor clear = color;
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
    for (int index = 0; index < 3; ++index) backdrop.setColorAt(index / 2.0, Theme::backdrop(index));
    painter.setOpacity(effectiveGlass ? 0.78 : 1.0);
    painter.fillRect(rect, backdrop);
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
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(rect(), Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    paintPastelBackground(painter, QRectF(rect()), glass);
    paintCastShadows(this, painter);
}

void paintStripes(QPainter& painter, const QRectF& rect) {
    const qreal width = rect.width(), height = rect.height();
    if (-height >= width) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(rect);
    QColor stripe = Theme::violet();
    stripe.setAlphaF(0.07f);
    painter.setPen(QPen(stripe, 9, Qt::SolidLine, Qt::FlatCap));
    for (qreal x = -height; x < width; x += 22)
        painter.drawLine(rect.topLeft() + QPointF(x, height), rect.topLeft() + QPointF(x + height, 0));
    painter.restore();
}

void paintLogo(QPainter& painter, const QRectF& square) {
    QIcon logo(":/quarrix/logo.png");
    if (logo.isNull()) logo = QGuiApplication::windowIcon();
    if (logo.isNull()) return;
    const qreal size = square.width();
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QPixmap image = logo.pixmap(QSize(qCeil(size), qCeil(size)), dpr);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(square, image, QRectF(image.rect()));
    painter.restore();
}

ShadowSpec logoShadow(const QRectF& square) {
    QColor glow = Theme::accent();
    glow.setAlphaF(0.22f);
    const qreal size = square.width();
    return ShadowSpec{square, size * 0.22, glow, size * 0.14, QPointF(0, size * 0.06)};
}

LogoImage::LogoImage(qreal size, QWidget* parent) : QWidget(parent), m_size(size) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize LogoImage::sizeHint() const { return QSize(qCeil(m_size), qCeil(m_size)); }

std::vector<ShadowSpec> LogoImage::castShadows() const {
    if (QIcon(":/quarrix/logo.png").isNull() && QGuiApplication::windowIcon().isNull()) return {};
    return {logoShadow(QRectF(QPointF(0, 0), QSizeF(m_size, m_size)))};
}

void LogoImage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintLogo(painter, QRectF(QPointF(0, 0), QSizeF(m_size, m_size)));
}

}  // namespace quarrix
