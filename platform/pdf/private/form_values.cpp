/*
 * Writes recorded form values into the widgets of a copy's page and attaches the looks prepared
 * for them. applyForm sets the buttons first, then gives each field its value and appearance,
 * finding widgets through nthWidget by their place in /Annots, whose order must not change
 * meanwhile. Values go to the node valueHolder finds, while /AS, /AP and /DA go to the widget
 * itself. drawMissingAppearances tests for /AP /N, so it belongs after applyForm.
 */
#include "platform/pdf/private/form_values.h"

#include "platform/pdf/private/field_appearance.h"

#include <cstring>

namespace quarrix::pdf::detail {

namespace {

// The node of the field tree that holds the value of `widget`: itself when it is named, else
// its nearest named parent.
pdf_obj* valueHolder(fz_context* context, pdf_obj* widget) {
    // The depth limit ends the walk if /Parent links form a loop. Two radio buttons without a /T
    // of their own reach the same parent and so share one /V; with no named node found, the widget
    // holds its own value.
    pdf_obj* node = widget;
    for (int depth = 0; node && depth < 32; ++depth) {
        if (pdf_dict_get(context, node, PDF_NAME(T))) return node;
        node = pdf_dict_get(context, node, PDF_NAME(Parent));
    }
    return widget;
}

// MuPDF reads the on state from the widget's existing appearance, so this must run before
// giveAppearance replaces /AP. /AS picks this widget's look, /V is the value of the whole field.
void setButton(fz_context* context, pdf_obj* widget, bool isOn) {
    pdf_obj* onState = pdf_button_field_on_state(context, widget);
    pdf_obj* holder = valueHolder(context, widget);
    if (isOn) {
        pdf_dict_put(context, widget, PDF_NAME(AS), onState);
        pdf_dict_put(context, holder, PDF_NAME(V), onState);
    } else {
        pdf_dict_put(context, widget, PDF_NAME(AS), PDF_NAME(Off));
        // The shared value is cleared just when it names this widget's state: in a group whose /V
        // is /B, turning off the button with state /A leaves /V at /B.
        if (pdf_name_eq(context, pdf_dict_get(context, holder, PDF_NAME(V)), onState))
            pdf_dict_put(context, holder, PDF_NAME(V), PDF_NAME(Off));
    }
}

// Draws a widget that has no appearance from its value, as MuPDF does; one MuPDF cannot draw
// stays without, as it came. Its own fz_try, so that nothing the loop around it changes is read
// after a jump.
void drawIfMissing(fz_context* context, pdf_annot* widget) {
    if (pdf_dict_getp(context, pdf_annot_obj(context, widget), "AP/N")) return;
    fz_try(context) {
        pdf_dirty_annot(context, widget);
        pdf_update_annot(context, widget);
    }
    fz_catch(context) {}
}

void giveValue(fz_context* context, pdf_obj* widget, const PreparedField& field) {
    pdf_obj* holder = valueHolder(context, widget);
    if (field.setsValue) {
        pdf_dict_put_text_string(context, holder, PDF_NAME(V), field.value.c_str());
        pdf_dict_dels(context, holder, "RV");  // a rich-text value would still show the old text
        // /I must agree with /V: choosing option 2 writes /I [2], and a value that matches no
        // option (chosen below 0) removes /I, which would still point at the former choice.
        if (field.isChoice && field.chosen >= 0) {
            pdf_obj* chosen = pdf_dict_put_array(context, holder, PDF_NAME(I), 1);
            pdf_array_push_int(context, chosen, field.chosen);
        } else if (field.isChoice) {
            pdf_dict_del(context, holder, PDF_NAME(I));
        }
    }
    if (field.topIndex >= 0) pdf_dict_put_int(context, holder, PDF_NAME(TI), field.topIndex);
}

// Enters `font` in the form's /DR under a name of its own, or finds the name it has there, and
// writes that name to `name`: so /DA names a font a reader can find when it draws the field anew.
void enterInFormResources(fz_context* context, pdf_document* document, pdf_obj* font, size_t number, char* name,
                          size_t size) {
    fz_snprintf(name, size, "QxF%d", static_cast<int>(number));
    pdf_obj* form = pdf_dict_getp(context, pdf_trailer(context, document), "Root/AcroForm");
    if (!pdf_is_dict(context, form)) return;
    pdf_obj* resources = pdf_dict_get(context, form, PDF_NAME(DR));
    if (!pdf_is_dict(context, resources)) resources = pdf_dict_put_dict(context, form, PDF_NAME(DR), 1);
    pdf_obj* fonts = pdf_dict_get(context, resources, PDF_NAME(Font));
    if (!pdf_is_dict(context, fonts)) fonts = pdf_dict_put_dict(context, resources, PDF_NAME(Font), 1);
    for (int i = 0; i < pdf_dict_len(context, fonts); ++i) {
        // The same object number means the same font, so `font` must be an indirect reference. A
        // second field using it gets the name already entered, not another entry.
        if (pdf_to_num(context, pdf_dict_get_val(context, fonts, i)) != pdf_to_num(context, font)) continue;
        fz_strlcpy(name, pdf_to_name(context, pdf_dict_get_key(context, fonts, i)), size);
        return;
    }
    // Steps past names taken by other fonts: with QxF3 and QxF3_1 in use, font 3 is entered as
    // QxF3_2.
    for (int suffix = 1; pdf_dict_gets(context, fonts, name); ++suffix)
        fz_snprintf(name, size, "QxF%d_%d", static_cast<int>(number), suffix);
    pdf_dict_puts(context, fonts, name, font);
}

// A form XObject of `content` in the field's box, turned as the field asks; a new reference.
pdf_obj* appearanceStream(fz_context* context, pdf_document* document, const PreparedField& field,
                          const std::string& content, pdf_obj* const* copyFonts) {
    fz_buffer* bytes = fz_new_buffer_from_copied_data(
        context, reinterpret_cast<const unsigned char*>(content.data()), content.size());
    pdf_obj* form = nullptr;
    pdf_obj* stream = nullptr;
    fz_var(form);
    fz_try(context) {
        form = pdf_new_dict(context, document, 5);
        pdf_dict_put(context, form, PDF_NAME(Type), PDF_NAME(XObject));
        pdf_dict_put(context, form, PDF_NAME(Subtype), PDF_NAME(Form));
        pdf_dict_put_rect(context, form, PDF_NAME(BBox), fz_make_rect(0, 0, field.width, field.height));
        // /BBox keeps the unturned size. Turned by 90 degrees, a box of 100 by 20 covers x from
        // -20 to 0 and y from 0 to 100; readers fit that onto the widget's /Rect, so the matrix
        // needs no shift.
        if (field.rotation) pdf_dict_put_matrix(context, form, PDF_NAME(Matrix), fz_rotate(field.rotation));
        pdf_obj* resources = pdf_dict_put_dict(context, form, PDF_NAME(Resources), 1);
        pdf_obj* fonts = pdf_dict_put_dict(context, resources, PDF_NAME(Font), field.fonts.size());
        for (size_t i = 0; i < field.fonts.size(); ++i) {
            char name[32];
            // The content names fonts by their place in field.fonts, not by copy-wide number: for
            // fonts {4, 7}, F1 is copyFonts[7].
            fz_snprintf(name, sizeof name, "F%d", static_cast<int>(i));
            pdf_dict_puts(context, fonts, name, copyFonts[field.fonts[i]]);
        }
        stream = pdf_add_stream(context, document, bytes, form, 0);
    }
    fz_always(context) {
        pdf_drop_obj(context, form);
        fz_drop_buffer(context, bytes);
    }
    fz_catch(context) { fz_rethrow(context); }
    return stream;
}

void giveAppearance(fz_context* context, pdf_document* document, pdf_obj* widget, const PreparedField& field,
                    pdf_obj* const* copyFonts) {
    // The normal appearance replaces every state the widget had: a down or rollover look
    // would show the old value.
    pdf_obj* appearances = pdf_dict_put_dict(context, widget, PDF_NAME(AP), 1);
    if (field.isButton) {
        pdf_obj* states = pdf_dict_put_dict(context, appearances, PDF_NAME(N), 2);
        pdf_dict_puts_drop(context, states, field.onState.c_str(),
                           appearanceStream(context, document, field, field.content, copyFonts));
        pdf_dict_put_drop(context, states, PDF_NAME(Off), appearanceStream(context, document, field, field.offContent, copyFonts));
        // /AS must name one of the two looks just written, or the widget would show nothing; a
        // missing or unknown state becomes /Off.
        pdf_obj* state = pdf_dict_get(context, widget, PDF_NAME(AS));
        if (!pdf_name_eq(context, state, PDF_NAME(Off)) && strcmp(pdf_to_name(context, state), field.onState.c_str()) != 0)
            pdf_dict_put(context, widget, PDF_NAME(AS), PDF_NAME(Off));
        return;
    }
    pdf_dict_put_drop(context, appearances, PDF_NAME(N), appearanceStream(context, document, field, field.content, copyFonts));
    // A field drawn without fonts keeps its /DA. Otherwise its first font is named, and the tail
    // follows that name directly, so it must begin with its own separator.
    if (!field.fonts.empty()) {
        char name[32];
        char defaults[96];
        enterInFormResources(context, document, copyFonts[field.fonts[0]], field.fonts[0], name, sizeof name);
        fz_snprintf(defaults, sizeof defaults, "/%s%s", name, field.defaultAppearanceTail.c_str());
        pdf_dict_put_string(context, widget, PDF_NAME(DA), defaults, strlen(defaults));
    }
}

}  // namespace

// Counts widgets alone: in an /Annots of one link and two widgets, index 1 is the third entry.
// Without /Annots the length is 0 and the answer null. The result is borrowed; callers must not
// drop it.
pdf_obj* nthWidget(fz_context* context, pdf_obj* page, int index) {
    pdf_obj* annotations = pdf_dict_get(context, page, PDF_NAME(Annots));
    const int count = pdf_array_len(context, annotations);
    for (int i = 0, seen = 0; i < count; ++i) {
        pdf_obj* annotation = pdf_array_get(context, annotations, i);
        if (!pdf_name_eq(context, pdf_dict_get(context, annotation, PDF_NAME(Subtype)), PDF_NAME(Widget))) continue;
        if (seen++ == index) return annotation;
    }
    return nullptr;
}

void applyForm(fz_context* context, pdf_document* document, int pageIndex, const PreparedForm& form,
               pdf_obj* const* copyFonts) {
    pdf_obj* pageObject = pdf_lookup_page_obj(context, document, pageIndex);
    // The order matters where buttons of a group share a state name: with /1 turned on first,
    // turning off a sibling also named /1 would find /V equal to /1 and reset it to /Off.
    for (const bool isTurningOn : {false, true})
        for (const PreparedValue& value : form.buttons) {
            pdf_obj* widget = nthWidget(context, pageObject, value.index);
            if (widget && value.isOn == isTurningOn) setButton(context, widget, value.isOn);
        }
    // Runs after the buttons because giveAppearance checks the /AS that setButton may have
    // changed.
    for (const PreparedField& field : form.fields) {
        pdf_obj* widget = nthWidget(context, pageObject, field.index);
        if (!widget) continue;
        if (!field.isButton) giveValue(context, widget, field);
        giveAppearance(context, document, widget, field, copyFonts);
    }
}

void drawMissingAppearances(fz_context* context, pdf_document* document, int pageIndex) {
    pdf_obj* pageObject = pdf_lookup_page_obj(context, document, pageIndex);
    if (!nthWidget(context, pageObject, 0)) return;  // no need to load a page without widgets
    pdf_page* page = pdf_load_page(context, document, pageIndex);
    fz_try(context) {
        for (pdf_annot* widget = pdf_first_widget(context, page); widget; widget = pdf_next_widget(context, widget))
            drawIfMissing(context, widget);
    }
    fz_always(context) { fz_drop_page(context, &page->super); }
    fz_catch(context) { fz_rethrow(context); }
}

void stopAskingReadersToDraw(fz_context* context, pdf_document* document) {
    pdf_dict_dels(context, pdf_dict_getp(context, pdf_trailer(context, document), "Root/AcroForm"), "NeedAppearances");
}

// Removes the catalog's entry; the widgets in the pages' /Annots are not touched here.
void dropForm(fz_context* context, pdf_document* document) {
    pdf_dict_del(context, pdf_dict_get(context, pdf_trailer(context, document), PDF_NAME(Root)), PDF_NAME(AcroForm));
}

}  // namespace quarrix::pdf::detail
