// The editor window's toolbar row: the nine mode buttons, the style controls of the current mode,
// and at the trailing end the form controls, Edit Text, Delete, Undo and Redo. It reads the
// editor each time the editor announces a change and calls its operations.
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

    const std::vector<ModeButton*>& modeButtons() const { return m_modeButtons; }
    StyledButton* editTextButton() const { return m_editText; }
    StyledButton* deleteButton() const { return m_delete; }
    IconButton* undoButton() const { return m_undo; }
    IconButton* redoButton() const { return m_redo; }
    QWidget* styleControls() const { return m_style; }

private:
    void rebuildStyleControls();

    PdfEditor& m_editor;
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
