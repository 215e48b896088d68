/*
 * Builds a menu bar from a fixed table of titles and shortcuts, then finds each item's handler by
 * its title. The title is the only tie between the two, so one reworded in the table but not in
 * the handler map leaves an item that shows and does nothing. Most handlers come from the caller;
 * the Edit ones look for the focused widget at the moment they are triggered, so one bar serves
 * whichever field is in use.
 */
#include "app/main_menu.h"

#include <QApplication>
#include <QMenuBar>
#include <QMetaObject>

#include <map>

namespace quarrix {

namespace {

QKeySequence ctrl(int key) { return QKeySequence(Qt::CTRL | key); }
QKeySequence ctrlShift(int key) { return QKeySequence(Qt::CTRL | Qt::SHIFT | key); }

// The focused widget's own editing slot, when it has one (QLineEdit, QTextEdit, …).
void sendToFocus(const char* slot) {
    QWidget* focus = QApplication::focusWidget();
    if (!focus) return;
    // Asked first, since not every widget has the slot and Qt prints a warning when a missing one
    // is invoked. The lookup needs the full signature, "copy()", while invokeMethod takes the bare
    // name, "copy".
    if (focus->metaObject()->indexOfMethod(QMetaObject::normalizedSignature((QByteArray(slot) + "()").constData())) < 0)
        return;
    QMetaObject::invokeMethod(focus, slot);
}

}  // namespace

const std::vector<MainMenu::Menu>& MainMenu::table() {
    // Made on the first call and kept until the program ends, so the returned reference stays
    // valid. Items with {} for a shortcut are reached by the menu alone.
    static const std::vector<Menu> menus{
        {"Quarrix",
         {{"About Quarrix", {}},
          {"", {}},
          {"Settings…", ctrl(Qt::Key_Comma)},
          {"", {}},
          {"Hide Quarrix", ctrl(Qt::Key_H)},
          {"", {}},
          {"Quit Quarrix", ctrl(Qt::Key_Q)}}},
        {"File",
         {{"Add Files…", ctrl(Qt::Key_O)},
          {"Add Folder…", ctrlShift(Qt::Key_O)},
          {"Clear Selection", ctrl(Qt::Key_Backspace)},
          {"", {}},
          {"Run Tool", ctrl(Qt::Key_R)},
          {"", {}},
          {"Close Window", ctrl(Qt::Key_W)}}},
        {"Edit",
         {{"Undo", ctrl(Qt::Key_Z)},
          {"Redo", ctrlShift(Qt::Key_Z)},
          {"", {}},
          {"Cut", ctrl(Qt::Key_X)},
          {"Copy", ctrl(Qt::Key_C)},
          {"Paste", ctrl(Qt::Key_V)},
          {"Select All", ctrl(Qt::Key_A)}}},
        {"Window", {{"Minimize", ctrl(Qt::Key_M)}, {"Zoom", {}}}},
    };
    return menus;
}

QMenuBar* MainMenu::build(QWidget* window, const Commands& commands) {
    // The handlers are copied, so `commands` need not outlive this call. Keys must equal the
    // table's titles to the character, the "…" included.
    const std::map<QString, std::function<void()>> actions{
        {"About Quarrix", commands.about},
        {"Settings…", commands.showSettings},
        {"Hide Quarrix", commands.hideWindow},
        {"Quit Quarrix", commands.quit},
        {"Add Files…", commands.addFiles},
        {"Add Folder…", commands.addFolder},
        {"Clear Selection", commands.clearFiles},
        {"Run Tool", commands.runSelectedTool},
        {"Close Window", commands.closeWindow},
        {"Undo", [] { sendToFocus("undo"); }},
        {"Redo", [] { sendToFocus("redo"); }},
        {"Cut", [] { sendToFocus("cut"); }},
        {"Copy", [] { sendToFocus("copy"); }},
        {"Paste", [] { sendToFocus("paste"); }},
        {"Select All", [] { sendToFocus("selectAll"); }},
        {"Minimize", commands.minimize},
        {"Zoom", commands.zoom},
    };
    // The window owns the bar and deletes it with itself.
    auto* bar = new QMenuBar(window);
    for (const Menu& menu : table()) {
        QMenu* submenu = bar->addMenu(menu.title);
        for (const Item& item : menu.items) {
            if (item.title.isEmpty()) {
                submenu->addSeparator();
                continue;
            }
            QAction* action = submenu->addAction(item.title);
            action->setShortcut(item.shortcut);
            // The window's shortcuts work while any of its widgets has the focus.
            action->setShortcutContext(Qt::WindowShortcut);
            // The role tells Qt which item quits, for desktops that give it a place of its own.
            if (item.title == "Quit Quarrix") action->setMenuRole(QAction::QuitRole);
            const auto found = actions.find(item.title);
            // An empty std::function would throw when called, so a command the caller left unset
            // stays unconnected. The bar is the connection's context: once it is gone, the handler
            // is no longer called.
            if (found != actions.end() && found->second)
                QObject::connect(action, &QAction::triggered, bar, [run = found->second] { run(); });
        }
    }
    return bar;
}

}  // namespace quarrix
