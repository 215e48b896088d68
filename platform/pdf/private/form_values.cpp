#include "platform/pdf/private/form_values.h"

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
                if (values[i].text && nthWidget(context, pageObject, values[i].index) == object) {
                    pdf_dirty_annot(context, annotation);
                    pdf_update_annot(context, annotation);
                }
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
            fz_try(context) {
                pdf_dirty_annot(context, widget);
                pdf_update_annot(context, widget);
            }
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
