// Work that can wait until a window's first frame is on screen, and what the display shows
// before it. A start builds and shows its window first; what the first frame doesn't need (the
// window icon's many sizes, the libraries of a tool's options) comes after it.
#pragma once

#include <functional>

class QColor;
class QObject;
class QWidget;

namespace quarrix {

// Runs `then` on this thread once the window of `widget` has drawn its first frame; in the next
// turn of the event loop when that window is already on screen, isn't being shown or `widget` is
// null. Nothing runs if `context` is gone by then. A window that stays hidden from the display
// (started minimised, say) still runs it after a couple of seconds.
void afterFirstFrame(QWidget* widget, QObject* context, std::function<void()> then);

// Until the window of `widget` has drawn its first frame, the display paints it `color` instead of
// leaving the pixels that were on screen there (black, on a bare X server): a start on a busy
// machine maps the window well before its first frame is ready. Call it just before each show;
// once the frame is drawn the window goes back to showing nothing of its own before a repaint,
// so later repaints don't flash the colour.
void fillUntilFirstFrame(QWidget* widget, const QColor& color);

}  // namespace quarrix
