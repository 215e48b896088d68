/*
 * Stores the pill's state, announces each write through changed(), and derives from it the sizes;
 * a free function builds the outline path.
 */
#include "menubar/notch_model.h"

#include <algorithm>

namespace quarrix {

void NotchModel::setPhase(NotchPhase phase) {
    m_phase = phase;
    emit changed();
}

void NotchModel::setHovering(bool hovering) {
    m_hovering = hovering;
    emit changed();
}

void NotchModel::setFinished(std::optional<JobRecord> finished) {
    m_finished = std::move(finished);
    emit changed();
}

void NotchModel::setNotchSize(qreal width, qreal height) {
    m_notchWidth = width;
    m_notchHeight = height;
    emit changed();
}

QSizeF NotchModel::compactSize() const { return {m_notchWidth + 2 * wing, m_notchHeight}; }

QSizeF NotchModel::expandedSize() const {
    // With no notch width and a bar of 32, compact is 140 × 32 and expanded 430 × 112.
    return {std::max(m_notchWidth + 2 * wing, expandedWidth), m_notchHeight + expandedExtra};
}

QSizeF NotchModel::shapeSize() const {
    // A hidden shape keeps a width of at least 1, so it never collapses to zero width.
    if (m_phase.isHidden()) return {m_notchWidth <= 1 ? 1 : m_notchWidth, m_notchHeight};
    return m_hovering ? expandedSize() : compactSize();
}

QPainterPath notchShapePath(const QRectF& rect, qreal topRadius, qreal bottomRadius) {
    const qreal t = topRadius;
    const qreal x0 = rect.left(), x1 = rect.right(), y0 = rect.top(), y1 = rect.bottom();
    const qreal bodyWidth = std::max<qreal>(0, rect.width() - 2 * t);
    // For a 140 × 32 rect with radii 6 and 20, the body is 128 wide and r is min(16, 20, 64) = 16.
    // At width 1 the body is clamped to 0, and r with it.
    const qreal r = std::max<qreal>(0, std::min({rect.height() / 2, bottomRadius, bodyWidth / 2}));
    QPainterPath path(QPointF(x0, y0));
    path.quadTo(QPointF(x0 + t, y0), QPointF(x0 + t, y0 + t));
    path.lineTo(x0 + t, y1 - r);
    path.quadTo(QPointF(x0 + t, y1), QPointF(x0 + t + r, y1));
    path.lineTo(x1 - t - r, y1);
    path.quadTo(QPointF(x1 - t, y1), QPointF(x1 - t, y1 - r));
    path.lineTo(x1 - t, y0 + t);
    path.quadTo(QPointF(x1 - t, y0), QPointF(x1, y0));
    path.closeSubpath();
    return path;
}

}  // namespace quarrix
