#include "look/shadow_cache.h"

#include <QHash>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace quarrix::ShadowCache {
namespace {

bool enabled = true;

// One blurred patch, with the shadow already cut out where the shape itself will be drawn. Along
// an axis where the shape is long enough, the patch holds it shrunk to the least that keeps a
// uniform middle row (or column), and drawing stretches that middle; along an axis where the
// shape is too short for that, the patch holds the shape's whole extent.
struct Patch {
    QImage image;
    qreal margin;   // design pixels between the patch's edge and the casting shape
    QSizeF corner;  // design pixels of each corner slice, per axis; 0 along an axis held whole
    QSizeF middle;  // size of the casting shape inside the patch, minus the two corner reaches
};

// Quarter pixels are fine enough to tell shapes apart. Along an axis the patch holds whole, the
// key has the shape's size; along a stretched axis, 0.
struct Key {
    int cornerRadius, radius, offsetX, offsetY, dpr100, width, height;
    QRgb color;
    bool operator==(const Key&) const = default;
};

size_t qHash(const Key& key, size_t seed = 0) {
    return qHashMulti(seed, key.cornerRadius, key.radius, key.offsetX, key.offsetY, key.dpr100, key.width, key.height,
                      key.color);
}

int quarter(qreal value) { return qRound(value * 4); }

Key keyOf(const ShadowSpec& shadow, qreal dpr, QSizeF size) {
    return Key{quarter(shadow.cornerRadius), quarter(shadow.radius), quarter(shadow.offset.x()), quarter(shadow.offset.y()),
               qRound(dpr * 100), quarter(size.width()), quarter(size.height()), shadow.color.rgba()};
}

// Enough for every shape of a few windows; past it the cache starts again rather than grow
// without bound while a window is resized through many sizes of small shapes.
constexpr qsizetype cacheLimit = 512;

// The blurred coverage of a shape, before it takes a colour. Shapes that differ only in colour
// (the tool chips, one tint each) share it, so each shape is blurred once.
struct Coverage {
    std::vector<float> alpha;
    int width = 0, height = 0;
};

template <typename Value>
const Value& cached(QHash<Key, Value>& cache, const Key& key, const std::function<Value()>& make) {
    auto found = cache.find(key);
    if (found == cache.end()) {
        if (cache.size() >= cacheLimit) cache.clear();
        found = cache.insert(key, make());
    }
    return *found;
}

QHash<Key, Patch>& patches() {
    static QHash<Key, Patch> cache;
    return cache;
}

QHash<Key, Coverage>& coverages() {
    static QHash<Key, Coverage> cache;
    return cache;
}

// Four floats side by side, added and multiplied lane by lane: each lane takes exactly the steps
// the plain loop would, so the blur is the same to the bit, four columns at a time.
using Lanes = float __attribute__((vector_size(16)));
constexpr int laneCount = int(sizeof(Lanes) / sizeof(float));

Lanes load(const float* at) {
    Lanes lanes;
    std::memcpy(&lanes, at, sizeof lanes);
    return lanes;
}

void store(float* at, Lanes lanes) { std::memcpy(at, &lanes, sizeof lanes); }

void addRow(float* sums, const float* row, int width) {
    int x = 0;
    for (; x + laneCount <= width; x += laneCount) store(sums + x, load(sums + x) + load(row + x));
    for (; x < width; ++x) sums[x] += row[x];
}

void subtractRow(float* sums, const float* row, int width) {
    int x = 0;
    for (; x + laneCount <= width; x += laneCount) store(sums + x, load(sums + x) - load(row + x));
    for (; x < width; ++x) sums[x] -= row[x];
}

void scaleRow(float* target, const float* sums, float scale, int width) {
    int x = 0;
    for (; x + laneCount <= width; x += laneCount) store(target + x, load(sums + x) * scale);
    for (; x < width; ++x) target[x] = sums[x] * scale;
}

// A running box sum of width 2 × half + 1 down each column of a map, all columns at once: the
// map is read a row at a time, in order.
void boxColumns(const std::vector<float>& source, std::vector<float>& target, int width, int height, int half) {
    const float scale = 1.0f / float(2 * half + 1);
    std::vector<float> sums(std::size_t(width), 0.0f);
    const auto row = [&](int y) { return source.data() + std::size_t(y) * width; };
    for (int y = 0; y <= half && y < height; ++y) addRow(sums.data(), row(y), width);
    for (int y = 0; y < height; ++y) {
        scaleRow(target.data() + std::size_t(y) * width, sums.data(), scale, width);
        if (y - half >= 0) subtractRow(sums.data(), row(y - half), width);
        if (y + half + 1 < height) addRow(sums.data(), row(y + half + 1), width);
    }
}

// Rows become columns, in tiles that stay in the cache.
void transpose(const std::vector<float>& source, std::vector<float>& target, int width, int height) {
    constexpr int tile = 32;
    for (int top = 0; top < height; top += tile)
        for (int left = 0; left < width; left += tile)
            for (int y = top; y < std::min(top + tile, height); ++y)
                for (int x = left; x < std::min(left + tile, width); ++x)
                    target[std::size_t(x) * height + y] = source[std::size_t(y) * width + x];
}

// Three box blurs approximate a Gaussian of the given sigma (in device pixels). Each blurs the
// rows, then the columns; the rows are blurred as the columns of the transposed map.
void blur(std::vector<float>& alpha, int width, int height, qreal sigma) {
    if (sigma < 0.5) return;
    const int half = qMax(1, qRound((std::sqrt(12.0 * sigma * sigma / 3.0 + 1.0) - 1.0) / 2.0));
    std::vector<float> scratch(alpha.size());
    for (int pass = 0; pass < 3; ++pass) {
        transpose(alpha, scratch, width, height);
        boxColumns(scratch, alpha, height, width, half);
        transpose(alpha, scratch, height, width);
        boxColumns(scratch, alpha, width, height, half);
    }
}

Coverage blurredCoverage(QSizeF shapeSize, qreal cornerRadius, qreal margin, const ShadowSpec& shadow, qreal dpr) {
    const QSizeF full(shapeSize.width() + 2 * margin, shapeSize.height() + 2 * margin);
    Coverage coverage;
    coverage.width = qCeil(full.width() * dpr);
    coverage.height = qCeil(full.height() * dpr);
    QImage mask(coverage.width, coverage.height, QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(dpr, dpr);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(QRectF(QPointF(margin, margin) + shadow.offset, shapeSize), cornerRadius, cornerRadius);
    }
    coverage.alpha.resize(std::size_t(coverage.width) * coverage.height);
    for (int y = 0; y < coverage.height; ++y) {
        const uchar* row = mask.constScanLine(y);
        for (int x = 0; x < coverage.width; ++x) coverage.alpha[std::size_t(y) * coverage.width + x] = row[x];
    }
    // A view's shadow radius is about two standard deviations of its blur.
    blur(coverage.alpha, coverage.width, coverage.height, shadow.radius / 2 * dpr);
    return coverage;
}

QImage colored(const Coverage& coverage, QSizeF shapeSize, qreal cornerRadius, qreal margin, const QColor& color,
               qreal dpr) {
    // Every pixel is the colour at one of 256 opacities.
    QRgb opacities[256];
    for (int opacity = 0; opacity < 256; ++opacity)
        opacities[opacity] = qPremultiply(qRgba(color.red(), color.green(), color.blue(), opacity));
    const float colorAlpha = color.alphaF();
    QImage image(coverage.width, coverage.height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < coverage.height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        const float* alpha = coverage.alpha.data() + std::size_t(y) * coverage.width;
        for (int x = 0; x < coverage.width; ++x) {
            const float covered = alpha[x] / 255.0f * colorAlpha;
            row[x] = opacities[qBound(0, qRound(covered * 255), 255)];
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

// The shadow of a shape of the given size, cut out. `key` names its shape apart from the colour
// when the blur is to be kept; without one it is blurred afresh.
QImage render(QSizeF shapeSize, qreal margin, const ShadowSpec& shadow, qreal dpr, const Key* key = nullptr) {
    const auto blurred = [&] { return blurredCoverage(shapeSize, shadow.cornerRadius, margin, shadow, dpr); };
    if (!key) return colored(blurred(), shapeSize, shadow.cornerRadius, margin, shadow.color, dpr);
    Key shape = *key;
    shape.color = 0;
    return colored(cached<Coverage>(coverages(), shape, blurred), shapeSize, shadow.cornerRadius, margin, shadow.color, dpr);
}

qreal reach(const ShadowSpec& shadow) {
    return std::ceil(1.5 * shadow.radius) + std::ceil(qMax(qAbs(shadow.offset.x()), qAbs(shadow.offset.y())));
}

// The smallest extent of a shape that a patch can stretch: corners, blur and margin on both
// sides and a one-pixel uniform middle.
qreal smallestStretched(const ShadowSpec& shadow) {
    return 2 * (shadow.cornerRadius + std::ceil(1.5 * shadow.radius) + reach(shadow)) + 1;
}

// The axes along which a patch stretches. A shape long one way only is stretched that way when
// it lies on whole device pixels along it; off them, the stretched slices would land a pixel
// away from where the whole shadow's antialiased edge is, so its whole shadow is kept instead.
struct Stretch {
    bool x, y;
};

Stretch stretchOf(const ShadowSpec& shadow, qreal dpr) {
    const qreal smallest = smallestStretched(shadow);
    const bool longX = shadow.shape.width() >= smallest, longY = shadow.shape.height() >= smallest;
    if (longX == longY) return {longX, longY};
    const auto onGrid = [dpr](qreal start, qreal extent) {
        return qFuzzyIsNull(start * dpr - std::round(start * dpr)) && qFuzzyIsNull(extent * dpr - std::round(extent * dpr));
    };
    const QRectF& shape = shadow.shape;
    return {longX && onGrid(shape.x(), shape.width()), longY && onGrid(shape.y(), shape.height())};
}

// How a shadow is drawn from the cache: the patch it needs and the shape that patch holds.
struct Plan {
    Key key;          // the patch's
    QSizeF shapeSize;  // of the casting shape inside the patch
    qreal margin;
    QSizeF corner, middle;
};

Plan planOf(const ShadowSpec& shadow, qreal dpr) {
    const qreal margin = reach(shadow);
    const Stretch stretch = stretchOf(shadow, dpr);
    if (!stretch.x && !stretch.y) {
        // Too small to stretch either way: the whole shadow of this very size is kept.
        return Plan{keyOf(shadow, dpr, shadow.shape.size()), shadow.shape.size(), margin, QSizeF(0, 0), QSizeF(0, 0)};
    }
    // Along a stretched axis the shape inside the patch is as small as it can be with a one-pixel
    // uniform middle.
    const qreal smallest = smallestStretched(shadow);
    const qreal corner = (smallest - 1) / 2 + margin;
    return Plan{keyOf(shadow, dpr, QSizeF(stretch.x ? 0 : shadow.shape.width(), stretch.y ? 0 : shadow.shape.height())),
                QSizeF(stretch.x ? smallest : shadow.shape.width(), stretch.y ? smallest : shadow.shape.height()), margin,
                QSizeF(stretch.x ? corner : 0, stretch.y ? corner : 0), QSizeF(stretch.x ? 1 : 0, stretch.y ? 1 : 0)};
}

Patch patchOf(const Plan& plan, const QImage& image) { return Patch{image, plan.margin, plan.corner, plan.middle}; }

// The key of a patch's shape apart from its colour, under which its blurred coverage is kept.
Key shapeKeyOf(const Plan& plan) {
    Key shape = plan.key;
    shape.color = 0;
    return shape;
}

// Runs work(0) … work(count − 1) on the thread pool and this thread together; returns when all
// have run. A thread of the pool (a shadow painted from a pooled thread) runs them all itself.
void runTogether(int count, const std::function<void(int)>& work) {
    QThreadPool* pool = QThreadPool::globalInstance();
    const int helpers = pool->contains(QThread::currentThread()) ? 0 : std::min(count, pool->maxThreadCount()) - 1;
    std::atomic<int> next{0};
    const auto drain = [&] {
        for (int index = next++; index < count; index = next++) work(index);
    };
    QSemaphore finished;
    for (int helper = 0; helper < helpers; ++helper) {
        pool->start([&] {
            drain();
            finished.release();
        });
    }
    drain();
    finished.acquire(std::max(helpers, 0));
}

// One axis of a patch cut into the slices it is drawn in, in design pixels (target) and device
// pixels (source): three when the patch stretches along it, else one, copied as it is.
struct Slice {
    qreal from, fromEnd, to, toEnd;
    bool middle;
};

int slicesOf(qreal start, qreal end, qreal corner, qreal middle, int extent, qreal dpr, Slice (&slices)[3]) {
    if (corner == 0) {
        // At its own size, as the whole shadow is drawn.
        slices[0] = {0, qreal(extent), start, start + extent / dpr, false};
        return 1;
    }
    slices[0] = {0, corner * dpr, start, start + corner, false};
    slices[1] = {corner * dpr, (corner + middle) * dpr, start + corner, end - corner, true};
    slices[2] = {(corner + middle) * dpr, (2 * corner + middle) * dpr, end - corner, end, false};
    return 3;
}

void drawPatch(QPainter& painter, const Patch& patch, const QRectF& shape) {
    const QRectF target = shape.adjusted(-patch.margin, -patch.margin, patch.margin, patch.margin);
    const qreal dpr = patch.image.devicePixelRatio();
    Slice columns[3], rows[3];
    const int columnCount = slicesOf(target.left(), target.right(), patch.corner.width(), patch.middle.width(),
                                     patch.image.width(), dpr, columns);
    const int rowCount = slicesOf(target.top(), target.bottom(), patch.corner.height(), patch.middle.height(),
                                  patch.image.height(), dpr, rows);
    for (int row = 0; row < rowCount; ++row) {
        for (int column = 0; column < columnCount; ++column) {
            // The middle of both axes lies inside the casting shape, where the shadow was cut out:
            // nothing to draw.
            if (rows[row].middle && columns[column].middle) continue;
            const QRectF to(QPointF(columns[column].to, rows[row].to), QPointF(columns[column].toEnd, rows[row].toEnd));
            const QRectF from(QPointF(columns[column].from, rows[row].from),
                              QPointF(columns[column].fromEnd, rows[row].fromEnd));
            if (to.width() > 0 && to.height() > 0) painter.drawImage(to, patch.image, from);
        }
    }
}

}  // namespace

void paint(QPainter& painter, const ShadowSpec& shadow) {
    if (shadow.color.alpha() == 0 || shadow.shape.isEmpty()) return;
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    painter.save();
    if (!enabled) {
        const qreal margin = reach(shadow);
        painter.drawImage(shadow.shape.topLeft() - QPointF(margin, margin), render(shadow.shape.size(), margin, shadow, dpr));
    } else {
        const Plan plan = planOf(shadow, dpr);
        const Patch& patch = cached<Patch>(patches(), plan.key, [&] {
            return patchOf(plan, render(plan.shapeSize, plan.margin, shadow, dpr, &plan.key));
        });
        if (patch.corner.isNull()) painter.drawImage(shadow.shape.topLeft() - QPointF(plan.margin, plan.margin), patch.image);
        else drawPatch(painter, patch, shadow.shape);
    }
    painter.restore();
}

void prepare(const std::vector<ShadowSpec>& shadows, qreal dpr) {
    if (!enabled) return;
    // The patches missing from the cache, each once, grouped by the shape they blur.
    struct Missing {
        const ShadowSpec* shadow;
        Plan plan;
        QImage image;
    };
    std::vector<Missing> missing;
    std::vector<Key> shapes;
    std::vector<std::vector<std::size_t>> ofShape;
    for (const ShadowSpec& shadow : shadows) {
        if (shadow.color.alpha() == 0 || shadow.shape.isEmpty()) continue;
        const Plan plan = planOf(shadow, dpr);
        if (patches().contains(plan.key) ||
            std::any_of(missing.begin(), missing.end(), [&](const Missing& entry) { return entry.plan.key == plan.key; }))
            continue;
        const Key shape = shapeKeyOf(plan);
        const std::size_t shapeIndex = std::size_t(std::find(shapes.begin(), shapes.end(), shape) - shapes.begin());
        if (shapeIndex == shapes.size()) {
            shapes.push_back(shape);
            ofShape.emplace_back();
        }
        ofShape[shapeIndex].push_back(missing.size());
        missing.push_back(Missing{&shadow, plan, QImage()});
    }
    if (missing.empty()) return;
    // Each shape is blurred once, unless its blur is cached, and coloured for each of its patches.
    std::vector<Coverage> blurred(shapes.size());
    std::vector<const Coverage*> cachedBlur(shapes.size(), nullptr);
    for (std::size_t index = 0; index < shapes.size(); ++index) {
        const auto found = coverages().constFind(shapes[index]);
        if (found != coverages().constEnd()) cachedBlur[index] = &*found;
    }
    runTogether(int(shapes.size()), [&](int index) {
        const std::vector<std::size_t>& patchesOfShape = ofShape[std::size_t(index)];
        const Missing& first = missing[patchesOfShape.front()];
        if (!cachedBlur[std::size_t(index)])
            blurred[std::size_t(index)] =
                blurredCoverage(first.plan.shapeSize, first.shadow->cornerRadius, first.plan.margin, *first.shadow, dpr);
        const Coverage& coverage =
            cachedBlur[std::size_t(index)] ? *cachedBlur[std::size_t(index)] : blurred[std::size_t(index)];
        for (const std::size_t entry : patchesOfShape) {
            Missing& patch = missing[entry];
            patch.image = colored(coverage, patch.plan.shapeSize, patch.shadow->cornerRadius, patch.plan.margin,
                                  patch.shadow->color, dpr);
        }
    });
    for (std::size_t index = 0; index < shapes.size(); ++index)
        if (!cachedBlur[index]) cached<Coverage>(coverages(), shapes[index], [&] { return std::move(blurred[index]); });
    for (const Missing& entry : missing) cached<Patch>(patches(), entry.plan.key, [&] { return patchOf(entry.plan, entry.image); });
}

void setEnabled(bool isEnabled) { enabled = isEnabled; }
bool isEnabled() { return enabled; }
void clear() {
    patches().clear();
    coverages().clear();
}
int size() { return int(patches().size()); }

}  // namespace quarrix::ShadowCache
