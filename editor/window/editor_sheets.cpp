/*
 * Turns form widgets into numbered FormField snapshots for the page view, and writes values that
 * come back with those numbers into the model. A widget gets its number when formFields() first
 * meets it, so setFieldValue() and typeInField() need an id from the same EditorSheets instance.
 * Choice values are translated both ways, from stored value to label and back. Text operations and
 * the form reset go straight to PdfEditor, and the signature sheet reports its outcome there
 * through signals.
 */
#include "editor/window/editor_sheets.h"

#include "editor/pdf_editor.h"
#include "editor/window/page_geometry.h"
#include "editor/window/signature_glyphs.h"
#include "editor/window/signature_sheet.h"

#include <QPainter>

#include <algorithm>

namespace quarrix::editor {

namespace {

// Built on first use with the default implementation, so editorSheets() has an object to return
// even when nothing was installed.
std::unique_ptr<EditorSheets>& installed() {
    static std::unique_ptr<EditorSheets> sheets = std::make_unique<EditorSheets>();
    return sheets;
}

FormField::Kind viewKind(pdf::FieldKind kind) {
    switch (kind) {
    case pdf::FieldKind::CheckBox: return FormField::Kind::CheckBox;
    case pdf::FieldKind::RadioButton: return FormField::Kind::Radio;
    case pdf::FieldKind::Choice: return FormField::Kind::Choice;
    // Push buttons and signature fields would land here as Text too; formFields() skips them
    // before it asks.
    default: return FormField::Kind::Text;
    }
}

// Choice fields show their options' labels and store their values; a value that is no option
// (typed into an editable combo box) stands for itself.
std::string choiceLabel(const pdf::FormWidget& widget, const std::string& value) {
    // Labels and values pair up by index, so lists of different lengths cannot be matched and the
    // value is shown as it is. With values "1", "2" and labels "One", "Two", "2" shows as "Two"
    // and choiceValue() turns it back into "2".
    if (widget.optionLabels.size() != widget.optionValues.size()) return value;
    for (size_t i = 0; i < widget.optionValues.size(); ++i)
        if (widget.optionValues[i] == value) return widget.optionLabels[i];
    return value;
}

// When two options share a label, the first one's value is returned.
std::string choiceValue(const pdf::FormWidget& widget, const std::string& label) {
    if (widget.optionLabels.size() != widget.optionValues.size()) return label;
    for (size_t i = 0; i < widget.optionLabels.size(); ++i)
        if (widget.optionLabels[i] == label) return widget.optionValues[i];
    return label;
}

}  // namespace

EditorSheets& editorSheets() { return *installed(); }

void setEditorSheets(std::unique_ptr<EditorSheets> sheets) {
    // Null brings the default implementation back. The previous object is destroyed here, so a
    // reference from editorSheets() must not be kept across this call.
    installed() = sheets ? std::move(sheets) : std::make_unique<EditorSheets>();
}

// Text ------------------------------------------------------------------------------------------

void EditorSheets::addText(PdfEditor& editor, pdf::Point point, const PageRef& page) { editor.addText(point, page); }

void EditorSheets::editTextBox(PdfEditor& editor, const AnnotationRef& textBox) { editor.editTextBox(textBox); }

void EditorSheets::editSelectedText(PdfEditor& editor) { editor.editSelectedText(); }

bool EditorSheets::isTextBox(const Annotation& annotation) const {
    return annotation.mark.kind == pdf::MarkKind::FreeText;
}

// Signatures ------------------------------------------------------------------------------------

QDialog* EditorSheets::makeSignatureSheet(PdfEditor& editor, QWidget* parent) {
    SignatureLibrary* library = editor.signatureLibrary();
    if (!library) return nullptr;
    auto* sheet = new SignatureSheetDialog(*library, editor.signature(), parent);
    // The sheet is the context object, so both connections end with it. The lambdas hold the
    // editor by reference, which means it must outlive the sheet.
    QObject::connect(sheet, &SignatureSheetDialog::chosen, sheet,
                     [&editor](const Signature& signature) { editor.chooseSignature(signature); });
    QObject::connect(sheet, &SignatureSheetDialog::cancelled, sheet, [&editor] { editor.cancelSignatures(); });
    return sheet;
}

void EditorSheets::paintSignature(QPainter& painter, const Signature& signature, const QRectF& box, const QColor& color,
                                  double lineWidth) {
    // The qualifier picks the free function; the bare name would find this member and call itself
    // without end.
    editor::paintSignature(painter, signature, box, color, lineWidth);
}

// Forms -----------------------------------------------------------------------------------------

int EditorSheets::idOf(const FieldWidgetRef& field) const {
    const auto known = m_ids.find(field.get());
    // The map's key is a bare address, which a new widget may reuse after the old one is gone. The
    // weak pointer tells them apart: if widget 1 died and another now sits at its address, the
    // lock gives null and the newcomer gets a fresh id.
    if (known != m_ids.end() && m_fields[size_t(known->second - 1)].lock() == field) return known->second;
    m_fields.push_back(field);
    // Slots are appended and never removed, so an id is not handed out twice. The first is 1,
    // which leaves 0 and negative numbers to mean no field.
    const int id = int(m_fields.size());
    m_ids[field.get()] = id;
    return id;
}

FieldWidgetRef EditorSheets::fieldOf(int id) const {
    if (id < 1 || size_t(id) > m_fields.size()) return nullptr;
    // Null once the widget has been destroyed, though its id stays taken.
    return m_fields[size_t(id - 1)].lock();
}

bool EditorSheets::hasForm(const PdfEditor& editor) const { return editor.hasForm(); }

std::vector<FormField> EditorSheets::formFields(const PdfEditor& editor, const PageRef& page) const {
    std::vector<FormField> fields;
    if (!page) return fields;
    for (const FieldWidgetRef& widget : page->fields) {
        const pdf::FormWidget& file = widget->widget;
        // Push buttons and signature fields are not filled in here; hidden widgets are not shown.
        if (file.isHidden || file.kind == pdf::FieldKind::PushButton || file.kind == pdf::FieldKind::Signature) continue;
        FormField field;
        field.id = idOf(widget);
        field.bounds = file.bounds;
        field.kind = viewKind(file.kind);
        field.isMultiline = file.isMultiline;
        field.isPassword = file.isPassword;
        field.isReadOnly = file.isReadOnly;
        // Compared with the file's value rather than the last edit, so typing something and then
        // restoring the original clears the flag.
        field.isEdited = !(widget->value == fileValue(file));
        if (field.kind == FormField::Kind::CheckBox || field.kind == FormField::Kind::Radio) {
            field.value = widget->value.state ? "On" : "";
        } else if (field.kind == FormField::Kind::Choice) {
            field.value = choiceLabel(file, widget->value.text.value_or(""));
            field.options = file.optionLabels.empty() ? file.optionValues : file.optionLabels;
        } else {
            field.value = widget->value.text.value_or("");
        }
        fields.push_back(std::move(field));
    }
    return fields;
}

void EditorSheets::setFieldValue(PdfEditor& editor, int fieldId, const std::string& value) {
    const FieldWidgetRef field = fieldOf(fieldId);
    // An id can outlast its widget, and a living widget may have no page in this editor; in both
    // cases the value is dropped.
    if (!field || !editor.pageOfField(field)) return;
    switch (field->widget.kind) {
    case pdf::FieldKind::CheckBox:
    // Any non-empty string ticks the field, even "Off", so callers pass an empty one to clear it.
    case pdf::FieldKind::RadioButton: editor.setFieldOn(field, !value.empty()); break;
    case pdf::FieldKind::Choice: editor.setFieldText(field, choiceValue(field->widget, value)); break;
    case pdf::FieldKind::Text: editor.setFieldText(field, value); break;
    default: return;
    }
    // Runs after the write so that it sees the new value. typeInField() leaves it out: typing
    // "abc" can make three writes, followed by one check when setFieldValue() ends the edit.
    editor.checkFormChanges();
}

void EditorSheets::typeInField(PdfEditor& editor, int fieldId, const std::string& value) {
    const FieldWidgetRef field = fieldOf(fieldId);
    // Choice fields are refused because this path writes the text as given, without turning a
    // label into its stored value.
    if (!field || field->widget.kind != pdf::FieldKind::Text || !editor.pageOfField(field)) return;
    editor.setFieldText(field, value);
}

bool EditorSheets::formEdited(const PdfEditor& editor) const { return editor.formEdited(); }

void EditorSheets::resetForm(PdfEditor& editor) { editor.resetForm(); }

}  // namespace quarrix::editor
