// What the editor window needs beside the page view itself: the text-box operations behind the text
// popover, the signature sheet and the drawing of a saved signature, and the form fields edited in
// place on the page. The window calls them through this one interface; the implementation here
// drives the editor model and the sheets, and tests may install a stand-in (setEditorSheets).
#pragma once

#include "editor/editor_page.h"
#include "editor/signature.h"

#include <QColor>
#include <QRectF>

#include <map>
#include <memory>
#include <string>
#include <vector>

class QDialog;
class QPainter;
class QWidget;

namespace quarrix::editor {

class PdfEditor;

// One form field as the page view shows and edits it in place.
struct FormField {
    enum class Kind { Text, CheckBox, Radio, Choice };
    int id = 0;        // stable for the life of the editor
    pdf::Rect bounds;  // page space
    Kind kind = Kind::Text;
    std::string value;                 // CheckBox, Radio: "On" when ticked, empty otherwise
    std::vector<std::string> options;  // Choice
    bool isMultiline = false;
    bool isPassword = false;  // shown and edited as bullets
    bool isReadOnly = false;
    // The value differs from what the page's own drawing of the field shows, so the view draws it.
    bool isEdited = false;
};

class EditorSheets {
public:
    virtual ~EditorSheets() = default;

    // Text: asks for text at `point` on `page` (a click on empty page space in Text mode) and adds
    // a text box. The model asks through the window's dialogs, whose text popover opens beside the
    // page place it names.
    virtual void addText(PdfEditor& editor, pdf::Point point, const PageRef& page);
    // Asks for new text for a text box (a double-click on it, or "Edit Text…" in its menu).
    virtual void editTextBox(PdfEditor& editor, const AnnotationRef& textBox);
    // Replaces the selected page text (the toolbar's Edit Text button and the context menu).
    virtual void editSelectedText(PdfEditor& editor);
    // True for the model's text boxes, which a double-click edits.
    virtual bool isTextBox(const Annotation& annotation) const;

    // The signature sheet, shown as a window-modal dialog of `parent` while the editor's
    // showingSignatures() is true. It reports through editor.chooseSignature() and
    // editor.cancelSignatures(); the window closes it when showingSignatures() turns false and
    // calls cancelSignatures() when the user dismisses it. Null: no sheet to show.
    virtual QDialog* makeSignatureSheet(PdfEditor& editor, QWidget* parent);
    // Draws `signature` fitted into `box` in `color` at `lineWidth` (the Sign mode's chooser).
    virtual void paintSignature(QPainter& painter, const Signature& signature, const QRectF& box, const QColor& color,
                                double lineWidth);

    // Forms.
    virtual bool hasForm(const PdfEditor& editor) const;
    virtual std::vector<FormField> formFields(const PdfEditor& editor, const PageRef& page) const;
    // Records one "Fill Form" step when `value` differs from the field's value. A radio button
    // given "On" turns the others of its group off.
    virtual void setFieldValue(PdfEditor& editor, int fieldId, const std::string& value);
    // What a text field shows while the user types in it: the document is changed at once, and
    // the "Fill Form" step follows when the typing ends (setFieldValue).
    virtual void typeInField(PdfEditor& editor, int fieldId, const std::string& value);
    virtual bool formEdited(const PdfEditor& editor) const;
    virtual void resetForm(PdfEditor& editor);

private:
    // Field ids, handed out as the view first meets each widget.
    int idOf(const FieldWidgetRef& field) const;
    FieldWidgetRef fieldOf(int id) const;
    mutable std::vector<std::weak_ptr<FieldWidget>> m_fields;  // id - 1 → widget
    mutable std::map<const FieldWidget*, int> m_ids;
};

EditorSheets& editorSheets();
void setEditorSheets(std::unique_ptr<EditorSheets> sheets);

}  // namespace quarrix::editor
