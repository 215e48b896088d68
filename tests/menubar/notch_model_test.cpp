#include "menubar/notch_model.h"

#include <QPolygonF>
#include <gtest/gtest.h>

#include <cmath>

namespace quarrix {
namespace {

TEST(NotchModel, SizesFollowTheNotchAndThePhase) {
    struct Case {
        qreal width, height;
        QSizeF compact, expanded, hidden;
    };
    const Case cases[] = {
        {0, 24, {140, 24}, {430, 104}, {1, 24}},
        {185, 32, {325, 32}, {430, 112}, {185, 32}},
        {300, 32, {440, 32}, {440, 112}, {300, 32}},
        {0.5, 32, {140.5, 32}, {430, 112}, {1, 32}},
    };
    for (const auto& c : cases) {
        NotchModel model;
        model.setNotchSize(c.width, c.height);
        EXPECT_EQ(model.compactSize(), c.compact) << c.width;
        EXPECT_EQ(model.expandedSize(), c.expanded) << c.width;
        EXPECT_EQ(model.shapeSize(), c.hidden) << c.width;
        model.setPhase(NotchPhase::active());
        EXPECT_EQ(model.shapeSize(), c.compact) << c.width;
        model.setHovering(true);
        EXPECT_EQ(model.shapeSize(), c.expanded) << c.width;
    }
}

TEST(NotchModel, PhasesCompareByCaseAndRecord) {
    const QUuid a = QUuid::createUuid(), b = QUuid::createUuid();
    EXPECT_NE(NotchPhase::done(a), NotchPhase::done(b));
    EXPECT_EQ(NotchPhase::done(a), NotchPhase::done(a));
    EXPECT_EQ(NotchPhase::hidden(), NotchPhase::hidden());
    EXPECT_NE(NotchPhase::active(), NotchPhase::done(a));
}

TEST(NotchModel, EveryAssignmentIsAnnounced) {
    NotchModel model;
    int changes = 0;
    QObject::connect(&model, &NotchModel::changed, [&] { ++changes; });
    model.setHovering(false);
    model.setPhase(NotchPhase::hidden());
    EXPECT_EQ(changes, 2);
}

// The bottom corners are held to half the height and half the body's width, so the outline never
// crosses itself, not even for the one-point-wide hidden body.
TEST(NotchShape, BottomRadiusIsClampedToHeightAndWidth) {
    struct Case {
        QRectF rect;
        qreal top, bottom;
        qreal expectedRadius;
    };
    const Case cases[] = {
        {{0, 0, 200, 16}, 8, 12, 8},     // half the height
        {{0, 0, 200, 112}, 14, 26, 26},  // the full radius
        {{0, 0, 17, 24}, 8, 12, 0.5},    // hidden: a body 1 wide
        {{0, 0, 200, 40}, 0, 12, 12},    // no ears: a rectangle with rounded bottom corners
    };
    for (const auto& c : cases) {
        const QPainterPath path = notchShapePath(c.rect, c.top, c.bottom);
        // The bottom edge runs from x0 + t + r to x1 - t - r, left to right: no crossing.
        qreal left = 1e9, right = -1e9;
        for (const QPointF& point : path.toFillPolygon()) {
            if (std::abs(point.y() - c.rect.bottom()) > 1e-9) continue;
            left = std::min(left, point.x());
            right = std::max(right, point.x());
        }
        EXPECT_NEAR(left - c.rect.left() - c.top, c.expectedRadius, 1e-9) << c.rect.width();
        EXPECT_NEAR(c.rect.right() - c.top - right, c.expectedRadius, 1e-9) << c.rect.width();
        EXPECT_LE(left, right) << c.rect.width();
    }
}

}  // namespace
}  // namespace quarrix
