// Draws the editor's marks with a painter set to page space (points, y up), the way the saved
// copy's appearance streams draw them: highlights multiplied over the page, ink smoothed through
// its midpoints, boxes stroked inside their bounds. The page view and the strip's thumbnails both
// use it, so a mark looks the same everywhere.
#pragma once

#include "platform/pdf/pdf_markup.h"

class QPainter;

namespace quarrix::editor {

void paintMark(QPainter& painter, const pdf::Mark& mark);

}  // namespace quarrix::editor
