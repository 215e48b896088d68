// Form values of written copies: giving the widgets of one page the values the editor recorded,
// and dropping the form of a flattened copy. C calls only, for use inside the writer's fz_try.
#pragma once

#include "platform/pdf/private/mupdf.h"

namespace quarrix::pdf::detail {

// One value prepared for the C calls: `text` null for a button, else the text to set.
struct PreparedValue {
    int index = 0;  // among the page's widgets, in annotation order
    const char* text = nullptr;
    bool isOn = false;
};

// The index-th widget of the page's /Annots, or null.
pdf_obj* nthWidget(fz_context* context, pdf_obj* page, int index);

// Sets the values, buttons turned off before any is turned on so that a radio group ends with
// its chosen button, and redraws the text and choice widgets that changed. Runs no JavaScript.
void applyFieldValues(fz_context* context, pdf_document* document, int pageIndex, const PreparedValue* values,
                      size_t count);

// Gives widgets that have no appearance of their own one made from their value, so that a
// flattened copy shows them too (a widget MuPDF cannot draw stays without).
void drawMissingAppearances(fz_context* context, pdf_document* document, int pageIndex);

// Removes the interactive form (a flattened copy has drawn its fields into the pages).
void dropForm(fz_context* context, pdf_document* document);

}  // namespace quarrix::pdf::detail
