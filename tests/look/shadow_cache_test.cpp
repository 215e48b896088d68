// The shadow cache draws what a fresh blur of the whole shape draws: its patches, stretched or
// held whole along each axis, and its coverage shared between colours change no pixel that shows.
#include "look/shadow_cache.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace quarrix {
namespace {

// Draws the shadows on opaque white with the cache on or off, so the same call gives both the
// picture under test and its reference.
QImage painted(const std::vector<ShadowSpec>& shadows, QSize size, qreal dpr, bool cache) {
    // The switch is shared by the whole process, so it is turned on again before returning. A
    // reference picture would otherwise leave the cache off for the calls that follow.
    ShadowCache::setEnabled(cache);
    QImage image(size * dpr, QImage::Format_ARGB32_Premultiplied);
    // Lets the same coordinates serve every ratio: a 1000 × 700 picture at 2 is 2000 × 1400
    // pixels, and the painter scales to match.
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (const ShadowSpec& shadow : shadows) ShadowCache::paint(painter, shadow);
    // The painter must let go of the image before it is handed back.
    painter.end();
    ShadowCache::setEnabled(true);
    return image;
}

// The largest difference of any channel of any pixel.
int largestDifference(const QImage& a, const QImage& b) {
    // The loops run over the first image's size, so both must be equally large, with 32 bits to
    // the pixel. Channels become int before the subtraction: 10 less 12 must give -2, not wrap
    // around as unsigned.
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* rowA = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* rowB = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            for (const int shift : {0, 8, 16, 24})
                largest = std::max(largest, std::abs(int((rowA[x] >> shift) & 0xff) - int((rowB[x] >> shift) & 0xff)));
    }
    return largest;
}

struct Case {
    const char* name;
    ShadowSpec shadow;
};

const QColor ink = QColor::fromRgbF(0.2f, 0.1f, 0.4f, 0.2f);
// All of them fit the 1000 × 700 picture with room around for the blur: the widest ends at 60 +
// 880 = 940 and the tallest at 40 + 500 = 540.
const Case cases[] = {
        {"small both ways", {QRectF(20, 20, 30, 30), 6, ink, 6, QPointF(0, 2)}},
        {"long and low", {QRectF(60, 60, 880, 98), 16, ink, 16, QPointF(0, 8)}},
        {"tall and narrow", {QRectF(60, 40, 46, 500), 12, ink, 16, QPointF(0, 8)}},
        {"large both ways", {QRectF(80, 80, 600, 400), 20, ink, 28, QPointF(0, 14)}},
        {"just too small to stretch", {QRectF(40, 40, 300, 176), 20, ink, 28, QPointF(0, 14)}},
        {"off the pixel grid", {QRectF(30.5, 40.25, 400.5, 60.5), 10.5, ink, 10, QPointF(0, 4)}},
};

TEST(ShadowCache, DrawsWhatAFreshBlurOfTheWholeShapeDraws) {
    for (const qreal dpr : {1.0, 2.0}) {
        for (const Case& entry : cases) {
            SCOPED_TRACE(std::string(entry.name) + " at " + std::to_string(dpr) + "×");
            // Emptied for each case, so that the first round has to fill the cache and can't draw
            // from an earlier entry.
            ShadowCache::clear();
            const QImage fresh = painted({entry.shadow}, QSize(1000, 700), dpr, false);
            // Twice: once filling the cache, once drawn from it.
            for (int round = 0; round < 2; ++round)
                EXPECT_LE(largestDifference(painted({entry.shadow}, QSize(1000, 700), dpr, true), fresh), 1) << "round " << round;
        }
    }
}

TEST(ShadowCache, ShadowsReadiedTogetherDrawWhatEachDrawsAlone) {
    // Every case at once, with a second colour of one shape and a shape already cached.
    std::vector<ShadowSpec> shadows;
    for (const Case& entry : cases) shadows.push_back(entry.shadow);
    ShadowSpec orange = cases[0].shadow;
    orange.color = QColor(240, 140, 20, 90);
    shadows.push_back(orange);
    shadows.push_back(cases[1].shadow);
    for (const qreal dpr : {1.0, 2.0}) {
        // Emptied for each ratio too, so that the count below starts from nothing at 2×.
        ShadowCache::clear();
        // One shape is cached before the rest are readied, so prepare meets an entry that already
        // exists.
        painted({cases[2].shadow}, QSize(1000, 700), dpr, true);
        ShadowCache::prepare(shadows, dpr);
        // Six cases and the orange copy make 7. The repeated cases[1] and the already cached
        // cases[2] must add no entry of their own.
        EXPECT_EQ(ShadowCache::size(), int(std::size(cases)) + 1);
        for (const ShadowSpec& shadow : shadows) {
            SCOPED_TRACE(std::to_string(shadow.shape.width()) + " wide at " + std::to_string(dpr) + "×");
            const QImage fresh = painted({shadow}, QSize(1000, 700), dpr, false);
            EXPECT_LE(largestDifference(painted({shadow}, QSize(1000, 700), dpr, true), fresh), 1);
        }
        EXPECT_EQ(ShadowCache::size(), int(std::size(cases)) + 1) << "a shadow readied beforehand was blurred again";
    }
}

TEST(ShadowCache, ShapesThatDifferOnlyInColourKeepTheirOwnColour) {
    ShadowCache::clear();
    const QRectF chip(20, 20, 30, 30);
    const ShadowSpec violet{chip, 6, QColor(120, 60, 220, 90), 6, QPointF(0, 2)};
    const ShadowSpec orange{chip, 6, QColor(240, 140, 20, 90), 6, QPointF(0, 2)};
    const QImage freshOrange = painted({orange}, QSize(80, 80), 1, false);
    // Violet goes in first. If entries were told apart by shape alone, orange would then be drawn
    // in violet.
    painted({violet}, QSize(80, 80), 1, true);
    EXPECT_LE(largestDifference(painted({orange}, QSize(80, 80), 1, true), freshOrange), 1);
    EXPECT_EQ(ShadowCache::size(), 2);
}

}  // namespace
}  // namespace quarrix
