// The stripes of an empty drop area, drawn ahead. Antialiased thick lines are slow to draw, and a
// drop area knows its size and its place in its window well before it paints (when the window is
// laid out), so the stripes are drawn then, on the thread pool, while the rest of the window is
// readied, and the area's paint copies them in. They are drawn at the very device pixels the area
// will paint them at (the antialiasing of a line depends on where on the device it lies) onto
// clear pixels, which hold exactly what the stripes blend into a card; a paint anywhere else
// draws them afresh, as before.
#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QSizeF>

#include <future>

class QPainter;

namespace quarrix {

class StripesImage {
public:
    StripesImage() = default;
    ~StripesImage();
    StripesImage(const StripesImage&) = delete;
    StripesImage& operator=(const StripesImage&) = delete;

    // Starts drawing the stripes of a card of this size whose top left lies at `devicePlace` on a
    // device of this pixel ratio, unless those are drawn already.
    void prepare(QSizeF size, qreal dpr, QPoint devicePlace);
    // Draws the stripes of a card of this size at the painter's origin: copied in when they were
    // readied for this very place (waiting for them if still being drawn), else drawn now.
    void paint(QPainter& painter, QSizeF size);

private:
    struct Key {
        QSizeF size;
        qreal dpr = 0;
        QPoint devicePlace;
        QColor color;
        bool operator==(const Key&) const = default;
    };

    Key m_key;
    std::future<QImage> m_drawing;
    QImage m_image;  // the stripes' device pixels, from devicePlace on
};

}  // namespace quarrix
