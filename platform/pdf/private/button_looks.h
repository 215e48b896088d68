// The two looks, ticked and not, of a check box or radio button that came without them (or with
// empty ones, as some office suites write them and leave the drawing to the reader): the field's
// background and border, a square for a check box and a circle for a radio button, and in the on
// state the mark its /MK /CA asks for (a tick, a dot, a cross, a diamond or a square), drawn as
// paths in the field's text colour so that no font is needed. Plain C++ on content streams.
#pragma once

#include <string>
#include <vector>

namespace quarrix::pdf::detail {

struct ButtonStyle {
    bool isRadio = false;
    char caption = 0;                 // /MK /CA, a ZapfDingbats code; 0 for the kind's own mark
    std::vector<double> markColor;    // grey, RGB or CMYK; empty for black
    std::vector<double> background;   // empty for none
    std::vector<double> borderColor;  // empty for no border
    double borderWidth = 1;
};

struct ButtonLooks {
    std::string on;
    std::string off;
};

// The looks of a button whose appearance box is `width` × `height` points.
ButtonLooks buttonLooks(const ButtonStyle& style, double width, double height);

}  // namespace quarrix::pdf::detail
