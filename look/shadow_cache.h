// Soft drop shadows of rounded rectangles, drawn from a cached nine-patch. Blurring is the costly
// part of a shadow, and every surface of a window has one of a handful of shapes (a radius, a
// blur and a colour), so each shape is blurred once, at the device's pixel ratio, and stretched
// to any size: the corners are copied as they are, the edges and the middle are stretched.
//
// A shadow is drawn only outside its shape, as on the web: translucent surfaces show the
// backdrop through them, not their own shadow.
#pragma once

#include <QColor>
#include <QRectF>

#include <vector>

class QPainter;

namespace quarrix {

struct ShadowSpec {
    QRectF shape;        // the rounded rectangle that casts it, in the painter's coordinates
    qreal cornerRadius;  // of that rectangle
    QColor color;
    qreal radius;  // blur radius in design pixels, as a view's shadow radius
    QPointF offset;
};

namespace ShadowCache {

void paint(QPainter& painter, const ShadowSpec& shadow);
// Blurs, side by side on the thread pool, every shape of these shadows that isn't cached yet, as
// paint() would blur it at this pixel ratio; painting them afterwards draws from the cache. A
// window's first frame readies all of its shadows at once this way instead of one after another.
void prepare(const std::vector<ShadowSpec>& shadows, qreal dpr);
// Turning the cache off blurs every shadow afresh (for the benchmark and the tests that compare).
void setEnabled(bool enabled);
bool isEnabled();
void clear();
int size();

}  // namespace ShadowCache
}  // namespace quarrix
