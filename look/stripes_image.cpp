#include "look/stripes_image.h"

#include "look/pastel_background.h"
#include "look/theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QThreadPool>

#include <memory>

namespace quarrix {

namespace {

// The stripes as a drop area paints them: clipped to its rounded shape (the stripes then set a
// clip of their own rectangle).
void drawStripes(QPainter& painter, QSizeF size, const QColor& color) {
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(QPointF(0, 0), size);
    QPainterPath shape;
    shape.addRoundedRect(area, Theme::cardRadius, Theme::cardRadius);
    painter.setClipPath(shape);
    paintStripes(painter, area, color);
}

QTransform placed(qreal dpr, QPoint devicePlace) { return QTransform(dpr, 0, 0, dpr, devicePlace.x(), devicePlace.y()); }

// Onto clear pixels, with the device transform of the paint to come; the pixels the card covers
// are kept.
QImage drawAhead(QSizeF size, qreal dpr, QPoint devicePlace, const QColor& color) {
    const QRect covered(devicePlace, (size * dpr).toSize());
    QImage image(covered.right() + 1, covered.bottom() + 1, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return image;
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setTransform(placed(dpr, devicePlace));
    drawStripes(painter, size, color);
    painter.end();
    QImage stripes = image.copy(covered);
    stripes.setDevicePixelRatio(dpr);
    return stripes;
}

}  // namespace

StripesImage::~StripesImage() {
    if (m_drawing.valid()) m_drawing.wait();
}

void StripesImage::prepare(QSizeF size, qreal dpr, QPoint devicePlace) {
    const Key key{size, dpr, devicePlace, stripeColor()};
    if (key == m_key || size.isEmpty() || devicePlace.x() < 0 || devicePlace.y() < 0) return;
    if (m_drawing.valid()) m_drawing.wait();
    m_key = key;
    m_image = QImage();
    auto promise = std::make_shared<std::promise<QImage>>();
    m_drawing = promise->get_future();
    QThreadPool::globalInstance()->start([promise, key] {
        promise->set_value(drawAhead(key.size, key.dpr, key.devicePlace, key.color));
    });
}

void StripesImage::paint(QPainter& painter, QSizeF size) {
    const QColor color = stripeColor();
    const bool readied = m_key.size == size && m_key.color == color && painter.deviceTransform() == placed(m_key.dpr, m_key.devicePlace);
    if (readied && m_drawing.valid()) m_image = m_drawing.get();
    if (!readied || m_image.isNull()) {
        painter.save();
        drawStripes(painter, size, color);
        painter.restore();
        return;
    }
    // The painter's transform puts the image's pixels on the device pixels it was drawn for.
    painter.drawImage(QPointF(0, 0), m_image);
}

}  // namespace quarrix
