#include "look/shadow_cache.h"

#include <QHash>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <functional>
#include <vector>

namespace quarrix::ShadowCache {
namespace {

bool enabled = true;

// One blurred patch: the shape grown just enough that its middle row and column are uniform,
// with the shadow already cut out where the shape itself will be drawn.
struct Patch {
    QImage image;
    qreal margin;  // design pixels between the patch's edge and the casting shape
    qreal corner;  // design pixels of each corner slice
    qreal middle;  // size of the casting shape inside the patch, minus the two corner reaches
};

// Quarter pixels are fine enough to tell shapes apart. A whole shadow (one too small to stretch)
// also keys on its size; a nine-patch has width and height 0.
struct Key {
    int cornerRadius, radius, offsetX, offsetY, dpr100, width, height;
    QRgb color;
    bool operator==(const Key&) const = default;
};

size_t qHash(const Key& key, size_t seed = 0) {
    return qHashMulti(seed, key.cornerRadius, key.radius, key.offsetX, key.offsetY, key.dpr100, key.width, key.height,
                      key.color);
}

Key keyOf(const ShadowSpec& shadow, qreal dpr, QSizeF size) {
    const auto quarter = [](qreal value) { return qRound(value * 4); };
    return Key{quarter(shadow.cornerRadius), quarter(shadow.radius), quarter(shadow.offset.x()), quarter(shadow.offset.y()),
               qRound(dpr * 100), quarter(size.width()), quarter(size.height()), shadow.color.rgba()};
}

// Enough for every shape of a few windows; past it the cache starts again rather than grow
// without bound while a window is resized through many sizes of small shapes.
constexpr qsizetype cacheLimit = 512;

QHash<Key, Patch>& cache() {
    static QHash<Key, Patch> patches;
    return patches;
}

const Patch& cached(const Key& key, const std::function<Patch()>& make) {
    auto found = cache().find(key);
    if (found == cache().end()) {
        if (cache().size() >= cacheLimit) cache().clear();
        found = cache().insert(key, make());
    }
    return *found;
}

// One pass of a running box sum of width 2 × half + 1 along rows (or columns) of an alpha map.
void boxPass(std::vector<float>& source, std::vector<float>& target, int width, int height, int half, bool alongRows) {
    const int lines = alongRows ? height : width;
    const int length = alongRows ? width : height;
    const float scale = 1.0f / float(2 * half + 1);
    for (int line = 0; line < lines; ++line) {
        const auto at = [&](int index) -> float& {
            return alongRows ? source[std::size_t(line) * width + index] : source[std::size_t(index) * width + line];
        };
        float sum = 0;
        for (int index = -half; index <= half; ++index) sum += (index >= 0 && index < length) ? at(index) : 0;
        for (int index = 0; index < length; ++index) {
            (alongRows ? target[std::size_t(line) * width + index] : target[std::size_t(index) * width + line]) = sum * scale;
            const int leaving = index - half, entering = index + half + 1;
            if (leaving >= 0) sum -= at(leaving);
            if (entering < length) sum += at(entering);
        }
    }
}

// Three box blurs approximate a Gaussian of the given sigma (in device pixels).
void blur(std::vector<float>& alpha, int width, int height, qreal sigma) {
    if (sigma < 0.5) return;
    const int half = qMax(1, qRound((std::sqrt(12.0 * sigma * sigma / 3.0 + 1.0) - 1.0) / 2.0));
    std::vector<float> scratch(alpha.size());
    for (int pass = 0; pass < 3; ++pass) {
        boxPass(alpha, scratch, width, height, half, true);
        boxPass(scratch, alpha, width, height, half, false);
    }
}

QImage render(QSizeF shapeSize, qreal cornerRadius, qreal margin, const ShadowSpec& shadow, qreal dpr) {
    const QSizeF full(shapeSize.width() + 2 * margin, shapeSize.height() + 2 * margin);
    const int width = qCeil(full.width() * dpr), height = qCeil(full.height() * dpr);
    QImage mask(width, height, QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(dpr, dpr);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(QRectF(QPointF(margin, margin) + shadow.offset, shapeSize), cornerRadius, cornerRadius);
    }
    std::vector<float> alpha(std::size_t(width) * height);
    for (int y = 0; y < height; ++y) {
        const uchar* row = mask.constScanLine(y);
        for (int x = 0; x < width; ++x) alpha[std::size_t(y) * width + x] = row[x];
    }
    // A view's shadow radius is about two standard deviations of its blur.
    blur(alpha, width, height, shadow.radius / 2 * dpr);
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    const QColor color = shadow.color;
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const float coverage = alpha[std::size_t(y) * width + x] / 255.0f * color.alphaF();
            row[x] = qPremultiply(qRgba(color.red(), color.green(), color.blue(), qBound(0, qRound(coverage * 255), 255)));
        }
    }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(dpr, dpr);
    painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawRoundedRect(QRectF(QPointF(margin, margin), shapeSize), cornerRadius, cornerRadius);
    painter.end();
    image.setDevicePixelRatio(dpr);
    return image;
}

qreal reach(const ShadowSpec& shadow) {
    return std::ceil(1.5 * shadow.radius) + std::ceil(qMax(qAbs(shadow.offset.x()), qAbs(shadow.offset.y())));
}

Patch makePatch(const ShadowSpec& shadow, qreal dpr) {
    const qreal margin = reach(shadow);
    const qreal corner = margin + shadow.cornerRadius + std::ceil(1.5 * shadow.radius) + margin;
    // The shape inside the patch is as small as it can be with a one-pixel uniform middle.
    const qreal middle = 1;
    const qreal side = 2 * (corner - margin) + middle;
    return Patch{render(QSizeF(side, side), shadow.cornerRadius, margin, shadow, dpr), margin, corner, middle};
}

void drawPatch(QPainter& painter, const Patch& patch, const QRectF& shape) {
    const QRectF target = shape.adjusted(-patch.margin, -patch.margin, patch.margin, patch.margin);
    const qreal dpr = patch.image.devicePixelRatio();
    const qreal c = patch.corner, m = patch.middle;
    const qreal xs[] = {target.left(), target.left() + c, target.right() - c, target.right()};
    const qreal ys[] = {target.top(), target.top() + c, target.bottom() - c, target.bottom()};
    const qreal sourceXs[] = {0, c * dpr, (c + m) * dpr, (2 * c + m) * dpr};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            // The middle lies inside the casting shape, where the shadow was cut out: nothing to draw.
            if (row == 1 && column == 1) continue;
            const QRectF to(QPointF(xs[column], ys[row]), QPointF(xs[column + 1], ys[row + 1]));
            const QRectF from(QPointF(sourceXs[column], sourceXs[row]), QPointF(sourceXs[column + 1], sourceXs[row + 1]));
            if (to.width() > 0 && to.height() > 0) painter.drawImage(to, patch.image, from);
        }
    }
}

}  // namespace

void paint(QPainter& painter, const ShadowSpec& shadow) {
    if (shadow.color.alpha() == 0 || shadow.shape.isEmpty()) return;
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const qreal margin = reach(shadow);
    const qreal smallest = 2 * (shadow.cornerRadius + std::ceil(1.5 * shadow.radius) + margin) + 1;
    painter.save();
    const QPointF corner = shadow.shape.topLeft() - QPointF(margin, margin);
    if (!enabled) {
        painter.drawImage(corner, render(shadow.shape.size(), shadow.cornerRadius, margin, shadow, dpr));
    } else if (shadow.shape.width() < smallest || shadow.shape.height() < smallest) {
        // Too small to stretch: the whole shadow of this very size is kept.
        const Patch& whole = cached(keyOf(shadow, dpr, shadow.shape.size()), [&] {
            return Patch{render(shadow.shape.size(), shadow.cornerRadius, margin, shadow, dpr), margin, 0, 0};
        });
        painter.drawImage(corner, whole.image);
    } else {
        drawPatch(painter, cached(keyOf(shadow, dpr, QSizeF()), [&] { return makePatch(shadow, dpr); }), shadow.shape);
    }
    painter.restore();
}

void setEnabled(bool isEnabled) { enabled = isEnabled; }
bool isEnabled() { return enabled; }
void clear() { cache().clear(); }
int size() { return int(cache().size()); }

}  // namespace quarrix::ShadowCache
