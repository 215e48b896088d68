// Draws the editor's marks with a painter set to page space (points, y up), the way the saved
// copy's appearance streams draw them: highlights multiplied over the page, ink smoothed through
// its midpoints, boxes stroked inside their bounds, text
// boxes set glyph by glyph in the faces the saved copy embeds, on the saved copy's lines. The page view and the strip's thumbnails both
// use it, so a mark looks the same everywhere.
#pragma once

#include "platform/pdf/pdf_markup.h"

#include <QPointF>
#include <QString>

class QPainter;

namespace quarrix::editor {

void paintMark(QPainter& painter, const pdf::Mark& mark);
// One line of Helvetica `size` points high from `baseline`, in the painter's pen colour.
void paintTextLine(QPainter& painter, const QString& text, QPointF baseline, double size);

}  // namespace quarrix::editor
