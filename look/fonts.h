// The two type faces of the look: the desktop's own interface font, and a rounded face (Quicksand
// from Debian, else Comfortaa) where the design asks for rounded text. Sizes are pixel sizes, one
// per device-independent pixel, so a design size of 13 is 13 px at 1× and 26 at 2×.
#pragma once

#include <QFont>

namespace quarrix::Fonts {

QFont system(qreal pixelSize, QFont::Weight weight = QFont::Normal);
QFont rounded(qreal pixelSize, QFont::Weight weight = QFont::Normal);
// The desktop's small text ("callout") size and weight.
QFont callout();
// The callout size in the rounded face: the main window sets all of its text in that face.
QFont roundedCallout();

}  // namespace quarrix::Fonts
