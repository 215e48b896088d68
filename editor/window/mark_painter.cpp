#include "editor/window/mark_painter.h"

#include "editor/window/page_geometry.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace quarrix::editor {

namespace {

QPainterPath inkPath(const std::vector<pdf::Point>& points, pdf::Point origin) {
    // The same smoothing the saved appearance uses: curves through the midpoints.
    QPainterPath path;
    if (points.empty()) return path;
    auto at = [&](const pdf::Point& point) { return QPointF(origin.x + point.x, origin.y + point.y); };
    path.moveTo(at(points[0]));
    if (points.size() == 1) {
        path.lineTo(at(points[0]) + QPointF(0.1, 0));
        return path;
    }
    for (size_t i = 1; i < points.size(); ++i) {
        const QPointF previous = at(points[i - 1]);
        path.cubicTo(previous, previous, (previous + at(points[i])) / 2);
    }
    path.lineTo(at(points.back()));
    return path;
}

}  // namespace

void paintMark(QPainter& painter, const pdf::Mark& mark) {
    const QRectF bounds = toQRect(mark.bounds);
    const QColor color = toQColor(mark.color);
    painter.save();
    switch (mark.kind) {
    case pdf::MarkKind::Highlight:
        painter.setCompositionMode(QPainter::CompositionMode_Multiply);
        painter.fillRect(bounds, color);
        break;
    case pdf::MarkKind::Underline:
    case pdf::MarkKind::StrikeOut: {
        const double thickness = std::max(1.0, bounds.height() / 14);
        const double y = bounds.top() + (mark.kind == pdf::MarkKind::Underline ? thickness : bounds.height() / 2);
        painter.setPen(QPen(color, thickness));
        painter.drawLine(QPointF(bounds.left(), y), QPointF(bounds.right(), y));
        break;
    }
    case pdf::MarkKind::Ink: {
        painter.setPen(QPen(color, mark.lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        for (const auto& stroke : mark.strokes) painter.drawPath(inkPath(stroke, {mark.bounds.x, mark.bounds.y}));
        break;
    }
    case pdf::MarkKind::Square: {
        const bool stroked = mark.color.alpha > 0 && mark.lineWidth > 0;
        const double inset = stroked ? mark.lineWidth / 2 : 0;
        const QRectF box = bounds.adjusted(inset, inset, -inset, -inset);
        if (mark.interior) painter.fillRect(box, toQColor(*mark.interior));
        if (stroked) {
            painter.setPen(QPen(color, mark.lineWidth, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(box);
        }
        break;
    }
    }
    painter.restore();
}

}  // namespace quarrix::editor
