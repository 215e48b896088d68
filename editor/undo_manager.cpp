/*
 * Keeps two stacks of groups of inverse actions. Replaying a group from one stack runs its
 * actions, and the inverses they register meanwhile gather in m_open, which then goes onto the
 * other stack. A new change outside a replay clears the redo stack.
 */
#include "editor/undo_manager.h"

namespace quarrix::editor {

void UndoManager::registerUndo(Action inverse) {
    if (m_depth > 0 || m_state != State::Normal) {
        m_open.actions.push_back(std::move(inverse));
        return;
    }
    m_redo.clear();
    m_undo.push_back({{std::move(inverse)}, {}});
    notify();
}

void UndoManager::setActionName(std::string name) {
    if (Group* group = namedGroup()) group->name = std::move(name);
}

UndoManager::Group* UndoManager::namedGroup() {
    if (m_depth > 0 || m_state != State::Normal) return &m_open;
    return m_undo.empty() ? nullptr : &m_undo.back();
}

void UndoManager::beginGroup() {
    if (m_depth++ == 0 && m_state == State::Normal) m_open = {};
}

void UndoManager::endGroup() {
    // Only the outermost end stores the group; during a replay nothing is pushed here, because
    // replay pushes m_open itself.
    if (m_depth == 0 || --m_depth > 0 || m_state != State::Normal) return;
    if (m_open.actions.empty()) return;
    m_redo.clear();
    m_undo.push_back(std::move(m_open));
    m_open = {};
    notify();
}

void UndoManager::replay(std::vector<Group>& from, std::vector<Group>& to, State state) {
    if (from.empty() || m_state != State::Normal || m_depth > 0) return;
    Group group = std::move(from.back());
    from.pop_back();
    m_state = state;
    // Starts with the old name, so the opposite entry keeps it unless an action sets another.
    m_open = {{}, group.name};
    // Newest first, so the inverses of a group unwind in the order the change was made.
    for (auto action = group.actions.rbegin(); action != group.actions.rend(); ++action) (*action)();
    m_state = State::Normal;
    if (!m_open.actions.empty()) to.push_back(std::move(m_open));
    m_open = {};
    notify();
}

void UndoManager::undo() { replay(m_undo, m_redo, State::Undoing); }
void UndoManager::redo() { replay(m_redo, m_undo, State::Redoing); }

void UndoManager::removeAll() {
    m_undo.clear();
    m_redo.clear();
    notify();
}

void UndoManager::notify() const {
    if (m_observer) m_observer();
}

}  // namespace quarrix::editor
