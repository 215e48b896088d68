// What the editor window needs from views and model parts that are made elsewhere: the text entry
// popover and the text-box operations behind it, the signature sheet and the drawing of a saved
// signature, and the form fields edited in place on the page. The window calls them through this
// one interface; until an implementation is installed (setEditorSheets) the defaults do nothing,
// show no form and draw a signature's strokes plainly.
#pragma once

#include "editor/editor_page.h"
#include "editor/signature.h"

#include <QColor>
#include <QPoint>
#include <QRectF>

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
    enum class Kind { Text, CheckBox, Choice };
    int id = 0;        // stable for the life of the editor
    pdf::Rect bounds;  // page space
    Kind kind = Kind::Text;
    std::string value;                 // CheckBox: "On" when ticked, empty otherwise
    std::vector<std::string> options;  // Choice
    bool isMultiline = false;
};

class EditorSheets {
public:
    virtual ~EditorSheets() = default;

    // Text: asks for text at `point` on `page` (a click on empty page space in Text mode) and adds
    // a text box. `anchor` is the page view; `at` is the click in its coordinates, where a popover
    // points.
    virtual void addText(PdfEditor& editor, pdf::Point point, const PageRef& page, QWidget* anchor, QPoint at);
    // Asks for new text for a text box (a double-click on it, or "Edit Text…" in its menu).
    virtual void editTextBox(PdfEditor& editor, const AnnotationRef& textBox, QWidget* anchor, QPoint at);
    // Replaces the selected page text (the toolbar's Edit Text button and the context menu).
    virtual void editSelectedText(PdfEditor& editor, QWidget* anchor);
    // True for the model's text boxes, which a double-click edits.
    virtual bool isTextBox(const Annotation& annotation) const;
    // Draws a text box (the page view paints the model's other marks itself).
    virtual void paintTextBox(QPainter& painter, const Annotation& textBox);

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
    // Records one "Fill Form" step when `value` differs from the field's value.
    virtual void setFieldValue(PdfEditor& editor, int fieldId, const std::string& value);
    virtual bool formEdited(const PdfEditor& editor) const;
    virtual void resetForm(PdfEditor& editor);
};

EditorSheets& editorSheets();
void setEditorSheets(std::unique_ptr<EditorSheets> sheets);

}  // namespace quarrix::editor
