// The appearances of text and choice fields in a copy, drawn by us rather than by MuPDF, whose
// own appearances set the value in a non-embedded Helvetica and so garble every character outside
// Windows-1252. The value is set in the faces text boxes use (FaceChain, embedded as subsets
// through the copy's FontCollection), shaped and ordered and written as text boxes are
// (layoutText, textBlockOperators), laid out as the field asks: its font size (0: fitted) and
// colour, its alignment, one line, several or comb cells, and a list box's rows with the chosen
// one highlighted, over the field's own background and border. A character no face has (or a
// letter of a joining script no face can join) fails the copy with UncoveredText rather than
// being left out. Check boxes and radio buttons that came without looks get ours (button_looks.h).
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
    char caption = 0;                 // /MK /CA: a check box's or radio button's mark
    std::string state;                // /AS: the state a button shows, empty for none
    // The widget has a normal appearance of its own that draws something (a button's: in its on
    // state); an empty one, as some office suites write, counts as none.
    bool hasAppearance = false;
};

// Reads the style of the widgetIndex-th widget of the page. Throws PdfFailure.
FieldStyle readFieldStyle(fz_context* context, pdf_document* document, int pageIndex, int widgetIndex);

// One text or choice widget's value and appearance, or a button's two looks, ready for the C calls.
struct PreparedField {
    int index = 0;             // among the page's widgets
    bool setsValue = false;    // false: only drawn, the value stays as the file holds it
    bool isButton = false;     // a check box or radio button: `content` is its on state's look
    std::string onState;       // buttons: the name of the on state
    std::string offContent;    // buttons: the off state's look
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
    // A shown widget is left without an appearance of its own that draws something: readers
    // must still be asked to draw the fields.
    bool leavesUndrawn = false;
};

// Which fields of a page a copy draws besides those given values.
struct FieldDrawing {
    // Every text and choice field, and every button without a look of its own: the copy no longer
    // asks readers to draw its fields (they would set right-to-left text left to right, say).
    bool drawsEveryField = false;
    // Every field without a look of its own, or the copy fails (UncoveredText): it is flattened,
    // and must show them.
    bool drawsMissing = false;
};

// The form values of one page of a copy: the buttons to set, and the widgets to give a value and
// draw anew. Throws UncoveredText for a field that must be drawn and holds a character no face
// has; a field drawn only so that readers need not draw it keeps its own look then.
PreparedForm prepareForm(fz_context* context, pdf_document* source, int pageIndex,
                         const std::vector<FormWidget>& widgets, const std::vector<WidgetValue>& values,
                         FieldDrawing drawing, FontCollection& fonts);

// Whether the document's form asks readers to draw its fields' appearances anew
// (/NeedAppearances). C calls only.
bool asksReadersToDraw(fz_context* context, pdf_document* document);

}  // namespace quarrix::pdf::detail
