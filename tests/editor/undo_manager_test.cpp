#include "editor/undo_manager.h"

#include <gtest/gtest.h>

namespace quarrix::editor {
namespace {

// A counter changed through the manager the way the editor changes its document.
struct Counter {
    UndoManager& undo;
    int value = 0;
    void add(int amount, const std::string& name) {
        value += amount;
        undo.registerUndo([this, amount, name] { add(-amount, name); });
        undo.setActionName(name);
    }
};

TEST(UndoManager, GroupsUndoTogetherAndRedoTakesTheSamePath) {
    UndoManager undo;
    Counter counter{undo};
    counter.add(1, "One");
    undo.beginGroup();
    counter.add(10, "Ten");
    counter.add(100, "Ten");
    undo.endGroup();
    EXPECT_EQ(undo.undoActionName(), "Ten");

    undo.undo();
    EXPECT_EQ(counter.value, 1);
    EXPECT_EQ(undo.redoActionName(), "Ten");
    undo.redo();
    EXPECT_EQ(counter.value, 111);
    undo.undo();
    undo.undo();
    EXPECT_EQ(counter.value, 0);
    EXPECT_FALSE(undo.canUndo());

    counter.add(5, "Five");  // a new change forgets what could be redone
    EXPECT_FALSE(undo.canRedo());
}

}  // namespace
}  // namespace quarrix::editor
