// The appearances of text and choice fields in a copy, drawn by us rather than by MuPDF, whose
// own appearances set the value in a non-embedded Helvetica and so garble every character outside
// Windows-1252. The value is set in the faces text boxes use (FaceChain, embedded as subsets
// through the copy's FontCollection), shaped and ordered and written as text boxes are
// (layoutText, textBlockOperators), laid out as the field asks: its font size (0: fitted) and
// colour, its alignment, one line, several or comb cells, and a list box's rows with the chosen
// one highlighted, over the field's own background and border. A character no face has (or a
// letter of a joining script no face can join) fails the copy with UncoveredText rather than
// being left out.
#pragma once

#include "platform/pdf/pdf_markup.h"
#include "platform/pdf/private/font_embedding.h"
#include "platform/pdf/private/form_values.h"
#include "platform/pdf/private/mupdf.h"

#include <string>
#include <vector>

namespace quarrix::pdf::detail {

// How a widget of the source asks to be drawn.
struct FieldStyle {
    std::string baseFont;             // the /BaseFont of the /DA font in /DR, empty when unknown
    double fontSize = 0;              // as /DA gives it; 0 fits the text to the field
    std::vector<double> textColor;    // /DA: grey, RGB or CMYK components; empty for black
    int alignment = 0;                // /Q: 0 left, 1 centred, 2 right
    std::vector<double> background;   // /MK /BG; empty for none
    std::vector<double> borderColor;  // /MK /BC; empty for no border
    double borderWidth = 1;
    char borderStyle = 'S';           // /BS /S: S, D(ashed), B(evelled), I(nset), U(nderline)
    int rotation = 0;                 // /MK /R
    bool isComb = false;
    int topIndex = 0;                 // list boxes: the first row shown
    bool hasAppearance = false;       // the widget has a normal appearance of its own
};

// Reads the style of the widgetIndex-th widget of the page. Throws PdfFailure.
FieldStyle readFieldStyle(fz_context* context, pdf_document* document, int pageIndex, int widgetIndex);

// One text or choice widget's value and appearance, ready for the C calls.
struct PreparedField {
    int index = 0;             // among the page's widgets
    bool setsValue = false;    // false: only drawn, the value stays as the file holds it
    std::string value;
    bool isChoice = false;
    int chosen = -1;           // choice fields: the option chosen, -1 for a value outside the list
    int topIndex = -1;         // list boxes: the /TI to write so the choice is in view; -1 to leave
    std::string content;       // the appearance stream
    double width = 0;          // its box, [0 0 width height]
    double height = 0;
    int rotation = 0;          // 0, 90, 180, 270
    std::vector<size_t> fonts;           // the copy's fonts behind /F0, /F1, …
    std::string defaultAppearanceTail;   // what follows the font's name in /DA: " 12 Tf 0 g"
};

struct PreparedForm {
    std::vector<PreparedValue> buttons;
    std::vector<PreparedField> fields;
};

// The form values of one page of a copy: the buttons to set, and the text and choice widgets to
// give a value and draw anew. With `drawsMissing`, text and choice widgets that have no
// appearance of their own are drawn too (a flattened copy shows them). Throws UncoveredText.
PreparedForm prepareForm(fz_context* context, pdf_document* source, int pageIndex,
                         const std::vector<FormWidget>& widgets, const std::vector<WidgetValue>& values,
                         bool drawsMissing, FontCollection& fonts);

}  // namespace quarrix::pdf::detail
