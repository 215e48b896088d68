// What an X11 window needs from the X server that Qt has no call for: where the window takes the
// pointer, and the colour the server fills it with before the program's first frame. Both are
// set on the window the X server knows, so they hold whatever the program's event loop is doing.
// Regions are in the window's own coordinates, as Qt gives them; at a scale factor they are
// turned into the server's pixels here.
//
// Elsewhere (Wayland, the offscreen platform) the input region falls back to Qt's
// whole-window switch and the background colour is left to the platform.
#pragma once

#include <optional>

class QColor;
class QRegion;
class QWindow;

namespace quarrix::NativeWindow {

// Where `window` takes pointer input: clicks outside `region` (everywhere, for an empty region)
// reach what lies beneath, and the pointer there counts as over that. The region stays as set
// when the window grows or shrinks: set it again with the window's new shape. Qt's
// Qt::WindowTransparentForInput must not be used on the same window, as it replaces the region.
void setInputRegion(QWindow* window, const QRegion& region);

// The colour the X server paints `window` with wherever it maps or exposes it, before the program
// draws there; none leaves those pixels as they were (Qt's own choice, which spares a repaint of
// a window already drawn a flash of the colour). The window must exist on the server
// (QWindow::create, or QWidget::winId).
void setBackgroundColor(QWindow* window, const std::optional<QColor>& color);

}  // namespace quarrix::NativeWindow
