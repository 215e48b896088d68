// The editor window's toolbar row: the nine mode buttons, the style controls of the current mode,
// and at the trailing end the form controls, Edit Text, Delete, Undo and Redo. It reads the
// editor each time the editor announces a change and calls its operations. The row scrolls
// across where the window is narrower than it; from the keyboard the mode buttons are one stop,
// walked with the arrow keys, and every other control a stop of its own.
#pragma once

#include "editor/pdf_editor.h"
#include "look/surface.h"

#include <string>
#include <vector>

class QHBoxLayout;

namespace quarrix {
class StyledButton;
}

namespace quarrix::editor {

class FormControls;
class IconButton;
class ModeButton;

class EditorToolbar : public SurfaceWidget {
    Q_OBJECT

public:
    EditorToolbar(PdfEditor& editor, QWidget* parent = nullptr);
    void refresh();
    // The controls Tab may move through, in order; they change with the mode.
    std::vector<QWidget*> tabStops() const;

    const std::vector<ModeButton*>& modeButtons() const { return m_modeButtons; }
    StyledButton* editTextButton() const { return m_editText; }
    StyledButton* deleteButton() const { return m_delete; }
    IconButton* undoButton() const { return m_undo; }
    IconButton* redoButton() const { return m_redo; }
    QWidget* styleControls() const { return m_style; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuildStyleControls();

    PdfEditor& m_editor;
    QWidget* m_row;  // the row of controls, inside the panel's scrolling
    std::vector<ModeButton*> m_modeButtons;
    QHBoxLayout* m_styleSlot;
    QWidget* m_style = nullptr;
    Mode m_styleMode = Mode::Select;
    std::string m_styleSignature;
    FormControls* m_form;
    StyledButton* m_editText;
    StyledButton* m_delete;
    IconButton* m_undo;
    IconButton* m_redo;
};

}  // namespace quarrix::editor
