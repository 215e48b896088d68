// Where a page of the editor lands on screen: its size once turned, and the mapping from page
// space (points, y up, before the turn) to the top-left pixel space of the turned page at a
// scale. The renderer draws with the same mapping, so marks painted over its pixels line up.
#pragma once

#include "editor/editor_page.h"

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QTransform>

namespace quarrix::editor {

QSizeF turnedSize(const EditorPage& page);
QTransform pageToView(const EditorPage& page, double scale);

inline QRectF toQRect(const pdf::Rect& rect) { return {rect.x, rect.y, rect.width, rect.height}; }
inline pdf::Rect toPdfRect(const QRectF& rect) { return {rect.x(), rect.y(), rect.width(), rect.height()}; }
inline pdf::Point toPdfPoint(const QPointF& point) { return {point.x(), point.y()}; }
inline QColor toQColor(const pdf::Color& color) {
    return QColor::fromRgbF(float(color.red), float(color.green), float(color.blue), float(color.alpha));
}
inline pdf::Color toPdfColor(const QColor& color) {
    return {color.redF(), color.greenF(), color.blueF(), color.alphaF()};
}

}  // namespace quarrix::editor
