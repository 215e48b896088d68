// The form widgets of a source page, read from the page's annotations without loading the page
// and without running any of the form's JavaScript.
#include "platform/pdf/pdf_markup.h"

#include "platform/pdf/private/mupdf.h"

namespace quarrix::pdf {

using detail::guarded;

namespace {

// Combo boxes and list boxes share one kind here, so readWidget tells them apart again through
// isComboBox. Types not named, an unrecognised one included, fall to PushButton.
FieldKind kindOf(int type) {
    switch (type) {
    case PDF_WIDGET_TYPE_CHECKBOX: return FieldKind::CheckBox;
    case PDF_WIDGET_TYPE_RADIOBUTTON: return FieldKind::RadioButton;
    case PDF_WIDGET_TYPE_COMBOBOX:
    case PDF_WIDGET_TYPE_LISTBOX: return FieldKind::Choice;
    case PDF_WIDGET_TYPE_SIGNATURE: return FieldKind::Signature;
    case PDF_WIDGET_TYPE_TEXT: return FieldKind::Text;
    default: return FieldKind::PushButton;  // nothing to fill in
    }
}

std::string textOf(const char* text) { return text ? std::string(text) : std::string(); }

// Works in two stages: MuPDF first fills plain locals inside guarded, then the C++ strings are
// built outside it. MuPDF reports errors by longjmp, which would skip the destructors of strings
// alive in between.
FormWidget readWidget(fz_context* context, pdf_obj* widget) {
    int type = 0;
    int fieldFlags = 0;
    int annotationFlags = 0;
    int maxLength = 0;
    int optionCount = 0;
    fz_rect rect{};
    char* name = nullptr;
    const char* value = nullptr;
    const char* state = nullptr;
    const char* onState = nullptr;
    guarded(context, [&] {
        type = pdf_field_type(context, widget);
        fieldFlags = pdf_field_flags(context, widget);
        annotationFlags = pdf_dict_get_int(context, widget, PDF_NAME(F));
        rect = pdf_dict_get_rect(context, widget, PDF_NAME(Rect));
        // MaxLen may sit on a parent field that several widgets share, so the lookup climbs the
        // Parent chain. A missing entry reads as 0.
        maxLength = pdf_to_int(context, pdf_dict_get_inheritable(context, widget, PDF_NAME(MaxLen)));
        value = pdf_field_value(context, widget);
        state = pdf_to_name(context, pdf_dict_get(context, widget, PDF_NAME(AS)));
        onState = pdf_to_name(context, pdf_button_field_on_state(context, widget));
        optionCount = pdf_choice_field_option_count(context, widget);
        // This is the one string here that has to be freed; the others are borrowed from MuPDF. It
        // is fetched last, so no later call in this block can fail while it is held.
        name = pdf_field_name(context, widget);
    });
    FormWidget result;
    // Growing a string or vector, or reading an option, may throw, so name is freed on both ways
    // out.
    try {
        result.kind = kindOf(type);
        result.name = textOf(name);
        // Turns two corners into origin and size: a Rect of 100 700 300 720 becomes x 100, y 700,
        // width 200, height 20.
        result.bounds = {rect.x0, rect.y0, rect.x1 - rect.x0, rect.y1 - rect.y0};
        result.isReadOnly = (fieldFlags & PDF_FIELD_IS_READ_ONLY) != 0;
        // Either bit is enough: F = 36 (32 + 4) counts as hidden, while F = 4 alone does not.
        result.isHidden = (annotationFlags & (2 | 32)) != 0;  // Hidden, NoView
        if (result.kind == FieldKind::CheckBox || result.kind == FieldKind::RadioButton) {
            result.onState = textOf(onState);
            // A missing or empty AS counts as off. Otherwise every name but Off counts as on,
            // without a comparison with onState.
            result.isOn = state && *state && std::string_view(state) != "Off";
        } else {
            result.text = textOf(value);
        }
        // The flags are tested whatever the kind, so multiline and password mean something only
        // for Text, and editable only for Choice.
        result.isMultiline = (fieldFlags & PDF_TX_FIELD_IS_MULTILINE) != 0;
        result.isPassword = (fieldFlags & PDF_TX_FIELD_IS_PASSWORD) != 0;
        result.isComboBox = type == PDF_WIDGET_TYPE_COMBOBOX;
        result.isEditable = (fieldFlags & PDF_CH_FIELD_IS_EDIT) != 0;
        result.maxLength = std::max(0, maxLength);
        // Kinds other than Choice never enter the loop, whatever optionCount says.
        for (int i = 0; result.kind == FieldKind::Choice && i < optionCount; ++i) {
            const char* label = nullptr;
            const char* stored = nullptr;
            guarded(context, [&] {
                // The third argument picks the half of an option pair: for [(DE) (Germany)], 0
                // gives the shown label Germany and 1 the stored value DE.
                label = pdf_choice_field_option(context, widget, 0, i);
                stored = pdf_choice_field_option(context, widget, 1, i);
            });
            result.optionLabels.push_back(textOf(label));
            // Both lists grow together, so one index serves for a label and its value.
            result.optionValues.push_back(textOf(stored ? stored : label));
        }
    } catch (...) {
        fz_free(context, name);
        throw;
    }
    fz_free(context, name);
    return result;
}

}  // namespace

// Returns the widgets in the order of the page's Annots array. A page without that array has a
// count of 0 and gives an empty vector.
std::vector<FormWidget> MarkupSource::widgets(int index) const {
    pdf_obj* annotations = nullptr;
    int count = 0;
    guarded(m_context, [&] {
        annotations = pdf_dict_get(m_context, pdf_lookup_page_obj(m_context, m_document, index), PDF_NAME(Annots));
        count = pdf_array_len(m_context, annotations);
    });
    std::vector<FormWidget> widgets;
    for (int i = 0; i < count; ++i) {
        pdf_obj* annotation = nullptr;
        bool isWidget = false;
        guarded(m_context, [&] {
            annotation = pdf_array_get(m_context, annotations, i);
            isWidget = pdf_name_eq(m_context, pdf_dict_get(m_context, annotation, PDF_NAME(Subtype)), PDF_NAME(Widget));
        });
        // Called outside guarded because readWidget guards its own MuPDF calls and builds C++
        // objects between them.
        if (isWidget) widgets.push_back(readWidget(m_context, annotation));
    }
    return widgets;
}

}  // namespace quarrix::pdf
