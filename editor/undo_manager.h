// The editor's undo history. Each change registers its inverse while it acts; undoing runs the
// inverses of the last group, newest first, and whatever they register becomes the redo group,
// so redo takes the same path as the first change. Registrations outside an explicit group
// form a group of their own; a change that touches several pages opens one group around them so
// that one Undo takes it all back.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace quarrix::editor {

class UndoManager {
public:
    using Action = std::function<void()>;

    void registerUndo(Action inverse);
    // Names the group being built, or the one just registered.
    void setActionName(std::string name);
    void beginGroup();
    void endGroup();

    bool canUndo() const { return !m_undo.empty(); }
    bool canRedo() const { return !m_redo.empty(); }
    std::string undoActionName() const { return m_undo.empty() ? std::string() : m_undo.back().name; }
    std::string redoActionName() const { return m_redo.empty() ? std::string() : m_redo.back().name; }
    bool isUndoing() const { return m_state == State::Undoing; }
    bool isRedoing() const { return m_state == State::Redoing; }

    void undo();
    void redo();
    void removeAll();

    // Called after every closed group, undo and redo, so views re-read canUndo and canRedo.
    void setChangeObserver(std::function<void()> observer) { m_observer = std::move(observer); }

private:
    struct Group {
        std::vector<Action> actions;
        std::string name;
    };
    enum class State { Normal, Undoing, Redoing };

    void replay(std::vector<Group>& from, std::vector<Group>& to, State state);
    Group* namedGroup();
    void notify() const;

    std::vector<Group> m_undo;
    std::vector<Group> m_redo;
    Group m_open;
    int m_depth = 0;
    State m_state = State::Normal;
    std::function<void()> m_observer;
};

}  // namespace quarrix::editor
