/*
 * Builds the editor's tool row and keeps it in step with the model. A click changes PdfEditor and
 * not the buttons themselves; refresh() then reads the mode, selection, signature and undo state
 * back, so it has to run after model changes. The style controls belong to one mode and signature,
 * and refresh() has them rebuilt when either differs from what they were made for. An event filter
 * on the mode buttons handles moving between them by keyboard.
 */
#include "editor/window/editor_toolbar.h"

#include "editor/window/editor_buttons.h"
#include "editor/window/editor_sheets.h"
#include "editor/window/style_controls.h"
#include "look/components.h"
#include "look/focus_ring.h"
#include "look/scroll_column.h"
#include "look/styled_button.h"
#include "look/theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

#include <algorithm>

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
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    // In a window narrower than the row (a small screen, a large scale) the row scrolls across
    // inside the panel rather than hold the window wider than its screen.
    auto* row = new ShadowedContent;
    // Kept because style controls built later need the row as their parent.
    m_row = row;
    frame->addWidget(makeScrollingRow(row));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(6);
    for (const ModeInfo& info : allModes()) {
        auto* button = new ModeButton(info.mode, row);
        // The mode is captured by value, since the loop's reference is gone by the time of a
        // click.
        connect(button, &QAbstractButton::clicked, this, [this, mode = info.mode] { m_editor.setMode(mode); });
        button->installEventFilter(this);
        layout->addWidget(button);
        // Kept in layout order, which the arrow, Home and End keys rely on.
        m_modeButtons.push_back(button);
    }
    layout->addSpacing(6);
    layout->addWidget(verticalDivider(34, row));
    layout->addSpacing(6);
    // A layout of its own holds the place, so replaced style controls come back between the
    // divider and the stretch instead of at the row's end.
    m_styleSlot = new QHBoxLayout;
    m_styleSlot->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(m_styleSlot);
    layout->addStretch(1);
    layout->addSpacing(8);
    m_form = new FormControls(editor, row);
    layout->addWidget(m_form);
    m_editText = new StyledButton(QStringLiteral("Edit Text"), ButtonStyle::InkPill, row);
    m_editText->setSymbol(std::string("character.cursor.ibeam"));
    m_editText->setToolTip(QStringLiteral("Change the selected words"));
    takesTabFocus(m_editText);
    connect(m_editText, &QAbstractButton::clicked, this,
            [this] { editorSheets().editSelectedText(m_editor); });
    layout->addWidget(m_editText);
    m_delete = new StyledButton(QStringLiteral("Delete"), ButtonStyle::SoftPill, row);
    m_delete->setSymbol(std::string("trash"));
    m_delete->setToolTip(QStringLiteral("Delete the selected edit (Delete)"));
    takesTabFocus(m_delete);
    connect(m_delete, &QAbstractButton::clicked, this, [this] { m_editor.deleteSelectedAnnotation(); });
    layout->addWidget(m_delete);
    m_undo = new IconButton("arrow.uturn.backward", QStringLiteral("Undo (Ctrl+Z)"), IconButton::Shape::Circle, row);
    connect(m_undo, &QAbstractButton::clicked, this, [this] {
        // Asked again at the click, as there may be no undo manager and the button's enabled state
        // dates from the last refresh().
        if (UndoManager* undo = m_editor.undoManager(); undo && undo->canUndo()) undo->undo();
    });
    layout->addWidget(m_undo);
    m_redo = new IconButton("arrow.uturn.forward", QStringLiteral("Redo (Ctrl+Shift+Z)"), IconButton::Shape::Circle, row);
    connect(m_redo, &QAbstractButton::clicked, this, [this] {
        if (UndoManager* undo = m_editor.undoManager(); undo && undo->canRedo()) undo->redo();
    });
    layout->addWidget(m_redo);
    // Must come before refresh(), which uses m_style without a check when mode and signature are
    // unchanged.
    rebuildStyleControls();
    refresh();
}

// Listed from left to right, including buttons that are hidden or take no Tab focus at the moment.
// Rebuilding the style controls replaces some of these widgets, so the list has to be fetched
// again afterwards.
std::vector<QWidget*> EditorToolbar::tabStops() const {
    std::vector<QWidget*> stops(m_modeButtons.begin(), m_modeButtons.end());
    // Direct children only, so the inner parts of a composite control do not become stops of their
    // own.
    for (QWidget* control : m_style->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) stops.push_back(control);
    for (QWidget* control : m_form->findChildren<QAbstractButton*>()) stops.push_back(control);
    for (QWidget* control : {static_cast<QWidget*>(m_editText), static_cast<QWidget*>(m_delete),
                             static_cast<QWidget*>(m_undo), static_cast<QWidget*>(m_redo)})
        stops.push_back(control);
    return stops;
}

// The mode buttons are one stop of the Tab chain, the selected mode's; the arrows move along them
// and Space or Return chooses.
bool EditorToolbar::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return SurfaceWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const auto at = std::ranges::find(m_modeButtons, watched);
    // Arrow keys may carry the keypad modifier, so that one is ignored. With Ctrl, Shift or Alt
    // held the key goes on to the button untouched.
    if (at == m_modeButtons.end() || (key->modifiers() & ~Qt::KeypadModifier)) return false;
    const auto index = at - m_modeButtons.begin();
    const auto last = std::ssize(m_modeButtons) - 1;
    std::ptrdiff_t next = index;
    switch (key->key()) {
    // The ends clamp and do not wrap: Left on index 0 stays at 0, and the key still counts as
    // handled.
    case Qt::Key_Left: next = std::max<std::ptrdiff_t>(0, index - 1); break;
    case Qt::Key_Right: next = std::min(last, index + 1); break;
    case Qt::Key_Home: next = 0; break;
    case Qt::Key_End: next = last; break;
    case Qt::Key_Return:
    // Clicking the button runs the same setMode() connection as the mouse. Space is not caught
    // here because QAbstractButton already answers it.
    case Qt::Key_Enter: (*at)->animateClick(); return true;
    default: return false;
    }
    ModeButton* button = m_modeButtons[size_t(next)];
    FocusRing::noteKeyboardFocus(button);
    // Unselected buttons have the NoFocus policy, which keeps Tab off them but does not stop an
    // explicit setFocus(). The mode stays as it was until the button is clicked.
    button->setFocus(Qt::TabFocusReason);
    return true;
}

void EditorToolbar::rebuildStyleControls() {
    if (m_style) {
        m_styleSlot->removeWidget(m_style);
        // Deletion waits for the event loop, so a handler of the old controls that is still
        // running keeps its sender. Hiding them now stops them showing beside their replacements
        // until then.
        m_style->hide();
        m_style->deleteLater();
    }
    m_style = makeStyleControls(m_editor, m_row);
    m_styleSlot->addWidget(m_style);
    // At once, not on the layout's next turn: a Tab pressed right after the mode changed reaches them.
    m_style->show();
    // Records what the controls were built for, with an empty string for no signature; refresh()
    // compares against both.
    m_styleMode = m_editor.mode();
    m_styleSignature = m_editor.signature() ? m_editor.signature()->id : std::string();
}

void EditorToolbar::refresh() {
    const Mode mode = m_editor.mode();
    for (ModeButton* button : m_modeButtons) {
        button->setSelected(button->mode() == mode);
        // Moves the single Tab stop along with the selected mode.
        button->setFocusPolicy(button->mode() == mode ? Qt::TabFocus : Qt::NoFocus);
    }
    const std::string signature = m_editor.signature() ? m_editor.signature()->id : std::string();
    // Going from signature "a" to "b" within one mode rebuilds the controls. Other changes just
    // repaint them, which leaves the existing widgets and their keyboard focus in place.
    if (mode != m_styleMode || signature != m_styleSignature) rebuildStyleControls();
    else m_style->update();
    m_form->refresh();
    m_editText->setVisible(m_editor.hasTextSelection() && mode == Mode::Select);
    m_delete->setVisible(m_editor.hasSelectedAnnotation());
    UndoManager* undo = m_editor.undoManager();
    // Without an undo manager both buttons are disabled.
    m_undo->setEnabled(undo && undo->canUndo());
    m_redo->setEnabled(undo && undo->canRedo());
    update();
}

}  // namespace quarrix::editor
