// Form values of written copies: giving the widgets of one page the values the editor recorded
// and the appearances prepared for them, and dropping the form of a flattened copy. C calls only,
// for use inside the writer's fz_try.
#pragma once

#include "platform/pdf/private/mupdf.h"

namespace quarrix::pdf::detail {

// A check box's or radio button's state, prepared for the C calls.
struct PreparedValue {
    int index = 0;  // among the page's widgets, in annotation order
    bool isOn = false;
};

// A page's buttons to set and text and choice widgets to fill and draw (field_appearance.h).
struct PreparedForm;

// The index-th widget of the page's /Annots, or null.
pdf_obj* nthWidget(fz_context* context, pdf_obj* page, int index);

// Sets the values, buttons turned off before any is turned on so that a radio group ends with
// its chosen button; gives the widgets their prepared appearances (a button both its looks),
// whose fonts are `copyFonts[n]` for the copy-wide font numbers, and names a text or choice
// field's font in /DA and the form's /DR. Runs no JavaScript.
void applyForm(fz_context* context, pdf_document* document, int pageIndex, const PreparedForm& form,
               pdf_obj* const* copyFonts);

// Gives the widgets that still have no appearance of their own (those applyForm did not draw)
// one made by MuPDF from their value, so that a flattened copy shows them too (a widget MuPDF
// cannot draw stays without).
void drawMissingAppearances(fz_context* context, pdf_document* document, int pageIndex);

// Takes back the form's request that readers draw its fields anew (/NeedAppearances), once the
// copy has drawn every field itself.
void stopAskingReadersToDraw(fz_context* context, pdf_document* document);

// Removes the interactive form (a flattened copy has drawn its fields into the pages).
void dropForm(fz_context* context, pdf_document* document);

}  // namespace quarrix::pdf::detail
