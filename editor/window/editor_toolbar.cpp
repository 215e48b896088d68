#include "editor/window/editor_toolbar.h"

#include "editor/window/editor_buttons.h"
#include "editor/window/editor_sheets.h"
#include "editor/window/style_controls.h"
#include "look/components.h"
#include "look/styled_button.h"
#include "look/theme.h"

#include <QHBoxLayout>

namespace quarrix::editor {

namespace {

QWidget* verticalDivider(int height, QWidget* parent) {
    auto* divider = new SecondaryRule(0.3, parent);
    divider->setFixedSize(1, height);
    return divider;
}

}  // namespace

EditorToolbar::EditorToolbar(PdfEditor& editor, QWidget* parent)
    : SurfaceWidget(SurfaceLevel::Panel, Theme::panelRadius, Border::Solid, parent), m_editor(editor) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(6);
    for (const ModeInfo& info : allModes()) {
        auto* button = new ModeButton(info.mode, this);
        connect(button, &QAbstractButton::clicked, this, [this, mode = info.mode] { m_editor.setMode(mode); });
        layout->addWidget(button);
        m_modeButtons.push_back(button);
    }
    layout->addSpacing(6);
    layout->addWidget(verticalDivider(34, this));
    layout->addSpacing(6);
    m_styleSlot = new QHBoxLayout;
    m_styleSlot->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(m_styleSlot);
    layout->addStretch(1);
    layout->addSpacing(8);
    m_form = new FormControls(editor, this);
    layout->addWidget(m_form);
    m_editText = new StyledButton(QStringLiteral("Edit Text"), ButtonStyle::InkPill, this);
    m_editText->setSymbol(std::string("character.cursor.ibeam"));
    m_editText->setToolTip(QStringLiteral("Change the selected words"));
    connect(m_editText, &QAbstractButton::clicked, this,
            [this] { editorSheets().editSelectedText(m_editor); });
    layout->addWidget(m_editText);
    m_delete = new StyledButton(QStringLiteral("Delete"), ButtonStyle::SoftPill, this);
    m_delete->setSymbol(std::string("trash"));
    m_delete->setToolTip(QStringLiteral("Delete the selected edit (Delete)"));
    connect(m_delete, &QAbstractButton::clicked, this, [this] { m_editor.deleteSelectedAnnotation(); });
    layout->addWidget(m_delete);
    m_undo = new IconButton("arrow.uturn.backward", QStringLiteral("Undo (Ctrl+Z)"), IconButton::Shape::Circle, this);
    connect(m_undo, &QAbstractButton::clicked, this, [this] {
        if (UndoManager* undo = m_editor.undoManager(); undo && undo->canUndo()) undo->undo();
    });
    layout->addWidget(m_undo);
    m_redo = new IconButton("arrow.uturn.forward", QStringLiteral("Redo (Ctrl+Shift+Z)"), IconButton::Shape::Circle, this);
    connect(m_redo, &QAbstractButton::clicked, this, [this] {
        if (UndoManager* undo = m_editor.undoManager(); undo && undo->canRedo()) undo->redo();
    });
    layout->addWidget(m_redo);
    rebuildStyleControls();
    refresh();
}

void EditorToolbar::rebuildStyleControls() {
    if (m_style) {
        m_styleSlot->removeWidget(m_style);
        m_style->hide();
        m_style->deleteLater();
    }
    m_style = makeStyleControls(m_editor, this);
    m_styleSlot->addWidget(m_style);
    m_styleMode = m_editor.mode();
    m_styleSignature = m_editor.signature() ? m_editor.signature()->id : std::string();
}

void EditorToolbar::refresh() {
    const Mode mode = m_editor.mode();
    for (ModeButton* button : m_modeButtons) button->setSelected(button->mode() == mode);
    const std::string signature = m_editor.signature() ? m_editor.signature()->id : std::string();
    if (mode != m_styleMode || signature != m_styleSignature) rebuildStyleControls();
    else m_style->update();
    m_form->refresh();
    m_editText->setVisible(m_editor.hasTextSelection() && mode == Mode::Select);
    m_delete->setVisible(m_editor.hasSelectedAnnotation());
    UndoManager* undo = m_editor.undoManager();
    m_undo->setEnabled(undo && undo->canUndo());
    m_redo->setEnabled(undo && undo->canRedo());
    update();
}

}  // namespace quarrix::editor
