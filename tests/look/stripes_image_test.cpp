// Stripes drawn ahead and copied in give the very pixels of the stripes drawn straight onto the
// card through its rounded clip, wherever on the device the card lies; readied for another place,
// size or colour, they are drawn afresh, to the same pixels.
#include "look/stripes_image.h"

#include "look/pastel_background.h"
#include "look/theme.h"
#include "look_test_support.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <gtest/gtest.h>

namespace quarrix {
namespace {

// A device that varies in every channel, so any rounding difference in the blend shows.
QImage varied(QSize size, QImage::Format format) {
    QImage image(size, format);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgba(120 + x % 131, 90 + (y * 7) % 161, 255 - (x * y) % 97, 255));
    return image;
}

// A card of `size` at `place` (in design pixels) on a device of this pixel ratio, painted as a
// widget is: the painter scaled by the ratio and moved to the card.
template <typename Paint>
QImage paintedAt(QPoint place, QSizeF size, qreal dpr, QImage::Format format, const Paint& paint) {
    QImage device = varied(((QSizeF(place.x(), place.y()) + size + QSizeF(10, 10)) * dpr).toSize(), format);
    QPainter painter(&device);
    painter.setTransform(QTransform(dpr, 0, 0, dpr, place.x() * dpr, place.y() * dpr));
    paint(painter);
    painter.end();
    return device;
}

QImage straight(QPoint place, QSizeF size, qreal dpr, QImage::Format format) {
    return paintedAt(place, size, dpr, format, [&](QPainter& painter) {
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(QPointF(0, 0), size), Theme::cardRadius, Theme::cardRadius);
        painter.setClipPath(shape);
        paintStripes(painter, QRectF(QPointF(0, 0), size));
    });
}

QImage throughImage(StripesImage& stripes, QPoint place, QSizeF size, qreal dpr, QImage::Format format) {
    return paintedAt(place, size, dpr, format, [&](QPainter& painter) { stripes.paint(painter, size); });
}

TEST(StripesImage, CopiesInThePixelsOfTheStripesDrawnStraight) {
    testing::resetLook();
    for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
        for (const qreal dpr : {1.0, 2.0}) {
            for (const QPoint place : {QPoint(0, 0), QPoint(5, 3), QPoint(308, 139)}) {
                SCOPED_TRACE("at " + std::to_string(place.x()) + "," + std::to_string(place.y()) + " × " +
                             std::to_string(dpr) + " in format " + std::to_string(int(format)));
                const QSizeF size(888, 98);
                StripesImage stripes;
                stripes.prepare(size, dpr, (QPointF(place) * dpr).toPoint());
                EXPECT_EQ(throughImage(stripes, place, size, dpr, format), straight(place, size, dpr, format));
            }
        }
    }
}

TEST(StripesImage, ReadiedForAnotherPlaceSizeOrColourDrawsAfresh) {
    testing::resetLook();
    StripesImage stripes;
    stripes.prepare(QSizeF(500, 90), 1, QPoint(40, 40));
    const QImage::Format format = QImage::Format_RGB32;
    EXPECT_EQ(throughImage(stripes, QPoint(41, 40), QSizeF(500, 90), 1, format), straight(QPoint(41, 40), QSizeF(500, 90), 1, format));
    EXPECT_EQ(throughImage(stripes, QPoint(40, 40), QSizeF(520, 90), 1, format), straight(QPoint(40, 40), QSizeF(520, 90), 1, format));
    const QColor before = stripeColor();
    ThemeCenter::shared().apply(AppTheme::Espresso, AppAppearance::Dark);
    ASSERT_NE(stripeColor(), before);
    EXPECT_EQ(throughImage(stripes, QPoint(40, 40), QSizeF(500, 90), 1, format), straight(QPoint(40, 40), QSizeF(500, 90), 1, format));
    testing::resetLook();
}

}  // namespace
}  // namespace quarrix
