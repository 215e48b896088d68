/*
 * Builds the two content streams of a check box or radio button from plain path operators. The
 * frame (background, then border) is worked out once and serves both states: the off look is the
 * frame alone, the on look adds the mark on top. Coordinates start at the box's lower left corner
 * and the mark is centred in the box, so it stays square even when the box is not.
 */
#include "platform/pdf/private/button_looks.h"

#include "platform/pdf/private/content_operands.h"

#include <algorithm>

namespace quarrix::pdf::detail {

namespace {

// How far a Bézier's control points lie along the tangents for a quarter circle.
constexpr double quarterCircle = 0.5523;

std::string point(double x, double y) { return decimal(x) + " " + decimal(y); }

// A closed circle path around (x, y).
std::string circle(double x, double y, double radius) {
    // For a radius of 10 the control points lie 5.523 along the tangents, and four such curves
    // close the circle.
    const double k = radius * quarterCircle;
    return point(x + radius, y) + " m " + point(x + radius, y + k) + " " + point(x + k, y + radius) + " " +
           point(x, y + radius) + " c " + point(x - k, y + radius) + " " + point(x - radius, y + k) + " " +
           point(x - radius, y) + " c " + point(x - radius, y - k) + " " + point(x - k, y - radius) + " " +
           point(x, y - radius) + " c " + point(x + k, y - radius) + " " + point(x + radius, y - k) + " " +
           point(x + radius, y) + " c h\n";
}

// The mark inside a box of side `side` centred on (x, y).
std::string mark(char caption, double x, double y, double side) {
    const double half = side / 2;
    switch (caption) {
    case 'l':  // a dot
        return circle(x, y, half * 0.5) + "f\n";
    case '8':  // a cross
        return decimal(side * 0.12) + " w 1 J " + point(x - half * 0.6, y - half * 0.6) + " m " +
               point(x + half * 0.6, y + half * 0.6) + " l " + point(x - half * 0.6, y + half * 0.6) + " m " +
               point(x + half * 0.6, y - half * 0.6) + " l S\n";
    case 'u':  // a diamond
        return point(x, y + half * 0.6) + " m " + point(x + half * 0.6, y) + " l " + point(x, y - half * 0.6) + " l " +
               point(x - half * 0.6, y) + " l h f\n";
    case 'n':  // a square
        return point(x - half * 0.5, y - half * 0.5) + " " + point(side * 0.5, side * 0.5) + " re f\n";
    default:  // a tick, for '4' and the marks we do not draw
        return decimal(side * 0.12) + " w 1 J 1 j " + point(x - half * 0.6, y) + " m " +
               point(x - half * 0.15, y - half * 0.5) + " l " + point(x + half * 0.65, y + half * 0.6) + " l S\n";
    }
}

}  // namespace

ButtonLooks buttonLooks(const ButtonStyle& style, double width, double height) {
    // The shorter edge bounds the circle and the mark; the floor of 1 keeps a size for a box with
    // no width or height.
    const double side = std::max(1.0, std::min(width, height));
    const double x = width / 2;
    const double y = height / 2;
    // Without a colour the border counts as zero wide, so the mark gets that room too.
    const double border = style.borderColor.empty() ? 0 : std::max(0.0, style.borderWidth);
    std::string frame;
    // A stroke straddles its path, so the path moves in by half the border: side 20 and border 2
    // give radius 9, inked from 8 to 10.
    const double radius = side / 2 - border / 2;
    if (!style.background.empty())
        frame += colorOperator(style.background, false) + " " +
                 (style.isRadio ? circle(x, y, side / 2) + "f\n" : "0 0 " + point(width, height) + " re f\n");
    if (border > 0)
        frame += colorOperator(style.borderColor, true) + " " + decimal(border) + " w " +
                 (style.isRadio ? circle(x, y, radius) + "S\n"
                                : point(border / 2, border / 2) + " " + point(width - border, height - border) + " re S\n");
    const char caption = style.caption ? style.caption : style.isRadio ? 'l' : '4';
    ButtonLooks looks;
    looks.off = frame;
    // The colours are set for both fill and stroke because some marks are filled and others
    // stroked; q and Q keep them and the line width from outlasting the mark.
    looks.on = frame + "q " + colorOperator(style.markColor, false) + " " + colorOperator(style.markColor, true) + " " +
               mark(caption, x, y, side - 2 * border) + "Q\n";
    return looks;
}

}  // namespace quarrix::pdf::detail
