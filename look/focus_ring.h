// Keyboard focus made visible. Every focusable control shows that it has the keyboard's focus with
// one ring in the theme's accent, drawn just outside its shape: the option controls paint it
// themselves (it hugs their track or knob), and for every other control one overlay follows the
// application's focus and draws it. Focus that came from a click shows no ring: only a window the
// keyboard has moved through (Tab, arrows, a shortcut) rings its focused control.
#pragma once

#include <QRectF>

class QPainter;
class QWidget;

namespace quarrix::FocusRing {

// The ring around `box`, stroked inside it: controls that draw their own ring use it.
void paint(QPainter& painter, const QRectF& box, qreal radius);
// Whether `widget` should show its ring now: it has the focus and its window is being used from
// the keyboard.
bool isShown(const QWidget* widget);
// Marks that keyboard use has begun in `widget`'s window, for focus moved by keys of our own
// (arrows), which Qt does not count as it counts Tab.
void noteKeyboardFocus(QWidget* widget);

// From now on the overlay follows the focus in every window. Any number of calls install it once.
void install();
// A control that paints its own ring is left alone by the overlay.
void setDrawsOwnRing(QWidget* widget);
// The corner radius of the control's own shape (8 unless set); the ring follows it at 2 px out.
void setShapeRadius(QWidget* widget, qreal radius);
// The overlay's ring around `widget`, when it shows one (for tests).
QWidget* overlayFor(const QWidget* widget);

}  // namespace quarrix::FocusRing
