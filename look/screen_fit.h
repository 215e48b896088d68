// Window sizes and places that fit the screen. At twice the scale a 1600 × 1000 screen is
// 800 × 500 to the program, smaller than a window's designed size and even its designed minimum:
// a window that cannot be made smaller than its screen, or that opens where its title bar is out
// of reach, can be neither moved nor closed by the pointer. The frame a window manager adds is
// known only once the window is shown; until then a title bar's room is kept free.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace quarrix::ScreenFit {

// The smallest a window is made however small its screen: below this its content no longer makes
// sense, and it scrolls instead.
inline constexpr QSize leastSize{480, 320};

// The screen's area for windows (without panels and docks): the window's screen, or the primary
// screen before it has one. Empty without any screen.
QRect availableArea(const QWidget* window);
// What the window's frame adds to its client area: known once the window manager framed the
// shown window; until then a title bar's worth and thin sides, as most window managers draw.
QSize frameExtra(const QWidget* window);
// The room the window's client area has on that screen, less its frame.
QSize room(const QWidget* window);
// `designed` cut down to the room, but never below `leastSize`.
QSize fitted(QSize designed, const QWidget* window);
// Where a window's frame of `outer` size, wanted at `topLeft`, lies wholly inside `area` (its
// top-left corner wins where the frame is larger than the area).
QPoint clampedPlace(QPoint topLeft, QSize outer, const QRect& area);
// Moves and if need be shrinks a shown window so that its whole frame lies on its screen: a frame
// saved on a larger screen, or at a smaller scale, must not leave the title bar out of reach.
void bringOnScreen(QWidget* window);
// Brings `window` on screen each time it is shown: at once, and again at each move or resize
// until the window manager has put its frame around it.
void keepOnScreenWhenShown(QWidget* window);

}  // namespace quarrix::ScreenFit
