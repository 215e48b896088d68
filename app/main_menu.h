// The menu bar of the program's windows: the application menu, File, Edit and Window. The
// program's own commands go to the handlers given; the Edit commands go to whichever widget has
// the keyboard focus (a text field's cut, copy and paste), as the desktop's editing keys do.
// Menus of the macOS kind that have no meaning on Linux (Services, Hide Others, Show All) are
// left out; ⌘ shortcuts are Ctrl shortcuts.
#pragma once

#include <QKeySequence>
#include <QString>

#include <functional>
#include <vector>

class QMenuBar;
class QWidget;

namespace quarrix {

namespace MainMenu {

struct Commands {
    std::function<void()> about;
    std::function<void()> showSettings;
    std::function<void()> hideWindow;
    std::function<void()> quit;
    std::function<void()> addFiles;
    std::function<void()> addFolder;
    std::function<void()> clearFiles;
    std::function<void()> runSelectedTool;
    std::function<void()> closeWindow;
    std::function<void()> minimize;
    std::function<void()> zoom;
};

// One row of the menu table: a menu's title, then its items (an empty title is a separator).
struct Item {
    QString title;
    QKeySequence shortcut;
};
struct Menu {
    QString title;
    std::vector<Item> items;
};

// The table the bar is built from, in order.
const std::vector<Menu>& table();

// A new menu bar for `window`, every item wired.
QMenuBar* build(QWidget* window, const Commands& commands);

}  // namespace MainMenu

}  // namespace quarrix
