#include "platform/pdf/private/form_values.h"

#include <cstring>

namespace quarrix::pdf::detail {

namespace {

// The node of the field tree that holds the value of `widget`: itself when it is named, else
// its nearest named parent.
pdf_obj* valueHolder(fz_context* context, pdf_obj* widget) {
    pdf_obj* node = widget;
    for (int depth = 0; node && depth < 32; ++depth) {
        if (pdf_dict_get(context, node, PDF_NAME(T))) return node;
        node = pdf_dict_get(context, node, PDF_NAME(Parent));
    }
    return widget;
}

void setButton(fz_context* context, pdf_obj* widget, bool isOn) {
    pdf_obj* onState = pdf_button_field_on_state(context, widget);
    pdf_obj* holder = valueHolder(context, widget);
    if (isOn) {
        pdf_dict_put(context, widget, PDF_NAME(AS), onState);
        pdf_dict_put(context, holder, PDF_NAME(V), onState);
    } else {
        pdf_dict_put(context, widget, PDF_NAME(AS), PDF_NAME(Off));
        if (pdf_name_eq(context, pdf_dict_get(context, holder, PDF_NAME(V)), onState))
            pdf_dict_put(context, holder, PDF_NAME(V), PDF_NAME(Off));
    }
}

// Draws the widget anew from its value. A password field is drawn as one bullet for each
// character: its value stays in the field, but no reader shows it, nor the flattened page.
void redraw(fz_context* context, pdf_annot* annotation) {
    pdf_obj* widget = pdf_annot_obj(context, annotation);
    const bool isPassword = pdf_field_type(context, widget) == PDF_WIDGET_TYPE_TEXT &&
                            (pdf_field_flags(context, widget) & PDF_TX_FIELD_IS_PASSWORD);
    pdf_obj* holder = valueHolder(context, widget);
    pdf_obj* value = isPassword ? pdf_keep_obj(context, pdf_dict_get(context, holder, PDF_NAME(V))) : nullptr;
    fz_try(context) {
        if (value) {
            const char* text = pdf_to_text_string(context, value);
            int characters = 0;
            for (const char* at = text; *at; ++at) characters += (*at & 0xC0) != 0x80;
            char* bullets = static_cast<char*>(fz_malloc(context, static_cast<size_t>(characters) * 3 + 1));
            for (int i = 0; i < characters; ++i) memcpy(bullets + i * 3, "\xE2\x80\xA2", 3);
            bullets[characters * 3] = 0;
            fz_try(context) { pdf_dict_put_text_string(context, holder, PDF_NAME(V), bullets); }
            fz_always(context) { fz_free(context, bullets); }
            fz_catch(context) { fz_rethrow(context); }
        }
        pdf_dirty_annot(context, annotation);
        pdf_update_annot(context, annotation);
    }
    fz_always(context) {
        if (value) pdf_dict_put(context, holder, PDF_NAME(V), value);
        pdf_drop_obj(context, value);
    }
    fz_catch(context) { fz_rethrow(context); }
}

}  // namespace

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

void applyFieldValues(fz_context* context, pdf_document* document, int pageIndex, const PreparedValue* values,
                      size_t count) {
    if (count == 0) return;
    pdf_obj* pageObject = pdf_lookup_page_obj(context, document, pageIndex);
    for (int pass = 0; pass < 3; ++pass) {
        for (size_t i = 0; i < count; ++i) {
            pdf_obj* widget = nthWidget(context, pageObject, values[i].index);
            if (!widget) continue;
            if (pass == 0 && !values[i].text && !values[i].isOn) setButton(context, widget, false);
            if (pass == 1 && !values[i].text && values[i].isOn) setButton(context, widget, true);
            if (pass == 2 && values[i].text) pdf_set_field_value(context, document, widget, values[i].text, 1);
        }
    }
    // New appearances for the changed text and choice widgets; buttons keep the file's own.
    pdf_page* page = pdf_load_page(context, document, pageIndex);
    fz_try(context) {
        for (pdf_annot* annotation = pdf_first_widget(context, page); annotation;
             annotation = pdf_next_widget(context, annotation)) {
            pdf_obj* object = pdf_annot_obj(context, annotation);
            for (size_t i = 0; i < count; ++i) {
                if (values[i].text && nthWidget(context, pageObject, values[i].index) == object) redraw(context, annotation);
            }
        }
    }
    fz_always(context) { fz_drop_page(context, &page->super); }
    fz_catch(context) { fz_rethrow(context); }
}

void drawMissingAppearances(fz_context* context, pdf_document* document, int pageIndex) {
    pdf_obj* pageObject = pdf_lookup_page_obj(context, document, pageIndex);
    if (!nthWidget(context, pageObject, 0)) return;  // no need to load a page without widgets
    pdf_page* page = pdf_load_page(context, document, pageIndex);
    fz_try(context) {
        for (pdf_annot* widget = pdf_first_widget(context, page); widget; widget = pdf_next_widget(context, widget)) {
            if (pdf_dict_getp(context, pdf_annot_obj(context, widget), "AP/N")) continue;
            fz_try(context) { redraw(context, widget); }
            fz_catch(context) {}  // left without an appearance, as it came
        }
    }
    fz_always(context) { fz_drop_page(context, &page->super); }
    fz_catch(context) { fz_rethrow(context); }
}

void dropForm(fz_context* context, pdf_document* document) {
    pdf_dict_del(context, pdf_dict_get(context, pdf_trailer(context, document), PDF_NAME(Root)), PDF_NAME(AcroForm));
}

}  // namespace quarrix::pdf::detail
