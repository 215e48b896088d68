// Form filling. The page view lets the user change the fields; the editor keeps its own record
// of every field's value and compares it with the fields at fixed moments (a click elsewhere,
// the end of typing, before a save), so each batch of changes becomes one "Fill Form" step. The
// record also keeps each field's first-seen value, for the Reset button.
#include "editor/pdf_editor.h"

#include <algorithm>
#include <set>

namespace quarrix::editor {

FieldValue fileValue(const pdf::FormWidget& widget) {
    FieldValue value;
    const bool isButton = widget.kind == pdf::FieldKind::CheckBox || widget.kind == pdf::FieldKind::RadioButton ||
                          widget.kind == pdf::FieldKind::PushButton;
    if (!isButton) value.text = widget.text;
    value.state = widget.isOn ? 1 : 0;
    return value;
}

PageRef PdfEditor::pageOfField(const FieldWidgetRef& field) const {
    for (const PageRef& page : m_document)
        if (std::find(page->fields.begin(), page->fields.end(), field) != page->fields.end()) return page;
    return nullptr;
}

void PdfEditor::scanForm() {
    m_formFields.clear();
    for (const PageRef& page : m_document) m_formFields.insert(m_formFields.end(), page->fields.begin(), page->fields.end());
    m_hasForm = !m_formFields.empty();
    // Fields of inserted pages join with the value they have now as their first-seen value.
    for (const FieldWidgetRef& field : m_formFields) {
        if (m_formValues.count(field)) continue;
        m_formValues[field] = field->value;
        m_originalFormValues[field] = field->value;
    }
    updateFormEdited();
}

void PdfEditor::setFieldText(const FieldWidgetRef& field, const std::string& text) {
    if (!field || field->widget.isReadOnly || field->value.text == text) return;
    if (field->widget.kind != pdf::FieldKind::Text && field->widget.kind != pdf::FieldKind::Choice) return;
    field->value.text = text;
    setDirty(true);
}

void PdfEditor::setFieldOn(const FieldWidgetRef& field, bool on) {
    if (!field || field->widget.isReadOnly) return;
    const pdf::FieldKind kind = field->widget.kind;
    if (kind != pdf::FieldKind::CheckBox && kind != pdf::FieldKind::RadioButton) return;
    bool changed = false;
    for (const FieldWidgetRef& other : m_formFields) {
        if (other->widget.kind != kind || other->widget.name != field->widget.name) continue;
        // Widgets of one field that share the on state go together; a radio button chosen turns
        // the others of its group off.
        int state = other->value.state;
        if (other == field || other->widget.onState == field->widget.onState) state = on ? 1 : 0;
        else if (kind == pdf::FieldKind::RadioButton && on) state = 0;
        if (state != other->value.state) {
            other->value.state = state;
            changed = true;
        }
    }
    if (changed) setDirty(true);
}

PdfEditor::FormValues PdfEditor::formSnapshot() const {
    FormValues snapshot = m_formValues;
    for (const FieldWidgetRef& field : m_formFields) snapshot[field] = field->value;
    return snapshot;
}

void PdfEditor::checkFormChanges() {
    if (!m_hasForm) return;
    FormValues snapshot = formSnapshot();
    if (snapshot == m_formValues) return;
    FormValues previous = std::move(m_formValues);
    m_formValues = std::move(snapshot);
    registerUndo("Fill Form", [this, previous] { restoreForm(previous, "Fill Form"); });
    formDidChange();
}

void PdfEditor::commitFormEditing() {
    if (!m_hasForm) return;
    if (m_endFormEditing) m_endFormEditing();
    checkFormChanges();
}

void PdfEditor::restoreForm(const FormValues& values, const std::string& name) {
    FormValues present = m_formValues;
    for (const FieldWidgetRef& field : m_formFields) {
        const auto wanted = values.find(field);
        if (wanted != values.end()) field->value = wanted->second;
    }
    m_formValues = formSnapshot();
    registerUndo(name, [this, present, name] { restoreForm(present, name); });
    formDidChange();
}

void PdfEditor::resetForm() {
    checkFormChanges();
    if (!m_formEdited) return;
    restoreForm(m_originalFormValues, "Reset Form");
}

void PdfEditor::formDidChange() {
    updateFormEdited();
    setDirty(true);
}

void PdfEditor::updateFormEdited() {
    m_formEdited = std::any_of(m_formFields.begin(), m_formFields.end(), [this](const FieldWidgetRef& field) {
        const auto recorded = m_formValues.find(field);
        const auto original = m_originalFormValues.find(field);
        if ((recorded == m_formValues.end()) != (original == m_originalFormValues.end())) return true;
        return recorded != m_formValues.end() && !(recorded->second == original->second);
    });
}

}  // namespace quarrix::editor
