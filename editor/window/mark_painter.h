// Draws the editor's marks with a painter set to page space (points, y up), the way the saved
// copy's appearance streams draw them: highlights multiplied over the page, ink smoothed through
// its midpoints, boxes stroked inside their bounds, text
// boxes set glyph by glyph in the faces the saved copy embeds, on the saved copy's lines. The page view and the strip's thumbnails both
// use it, so a mark looks the same everywhere.
#pragma once

#include "platform/pdf/pdf_markup.h"


class QPainter;

namespace quarrix::editor {

void paintMark(QPainter& painter, const pdf::Mark& mark);
// A laid-out block (layoutText) in the painter's pen colour, glyph by glyph where the copy's
// appearance puts them: the first line on the baseline at `firstBaseline`, the others below.
void paintTextBlock(QPainter& painter, const pdf::TextBlock& block, double fontSize, pdf::Point firstBaseline);

}  // namespace quarrix::editor
