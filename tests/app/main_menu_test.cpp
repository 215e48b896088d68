/*
 * Builds the real menu bar on a bare window and inspects it through Qt's own actions. One test
 * flattens the menus into text to compare titles, order and shortcuts at once, then triggers two
 * entries to see their callbacks run. The other checks that an edit entry acts on the field
 * holding the keyboard focus. Both first make sure of the one application object they share.
 */
#include "app/main_menu.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

#include <gtest/gtest.h>

namespace quarrix {

namespace {

// Widgets need a QApplication; this test program makes its own, without a display.
void ensureWidgetsApplication() {
    // Qt allows one application object per process, so whichever test runs first makes it.
    if (QCoreApplication::instance()) return;
    // Must come before the constructor below, which picks the platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps a reference to argc and the argv pointers, so they must live as long as
    // it does; hence static. The object itself is never deleted.
    static int argc = 1;
    static char name[] = "quarrix-menu-tests";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

}  // namespace

TEST(MainMenu, TitlesOrderAndShortcuts) {
    ensureWidgetsApplication();
    QWidget window;
    int runs = 0, quits = 0;
    MainMenu::Commands commands;
    // Only these two callbacks are filled in, and only their entries are triggered below.
    commands.runSelectedTool = [&] { ++runs; };
    commands.quit = [&] { ++quits; };
    QMenuBar* bar = MainMenu::build(&window, commands);

    QStringList seen;
    // Each menu becomes one line: a separator adds " |" and an entry adds its text with the
    // shortcut in brackets, so an entry without one, such as Zoom, reads " Zoom[]".
    for (QAction* menuAction : bar->actions()) {
        QMenu* menu = menuAction->menu();
        ASSERT_TRUE(menu);
        QString line = menu->title() + ":";
        for (QAction* action : menu->actions())
            line += action->isSeparator() ? QString(" |") : " " + action->text() + "[" + action->shortcut().toString() + "]";
        seen << line;
    }
    EXPECT_EQ(seen, (QStringList{
                        "Quarrix: About Quarrix[] | Settings…[Ctrl+,] | Hide Quarrix[Ctrl+H] | Quit Quarrix[Ctrl+Q]",
                        "File: Add Files…[Ctrl+O] Add Folder…[Ctrl+Shift+O] Clear Selection[Ctrl+Backspace] | Run "
                        "Tool[Ctrl+R] | Close Window[Ctrl+W]",
                        "Edit: Undo[Ctrl+Z] Redo[Ctrl+Shift+Z] | Cut[Ctrl+X] Copy[Ctrl+C] Paste[Ctrl+V] Select All[Ctrl+A]",
                        "Window: Minimize[Ctrl+M] Zoom[]",
                    }));

    for (QAction* menuAction : bar->actions())
        for (QAction* action : menuAction->menu()->actions()) {
            if (action->text() == "Run Tool" || action->text() == "Quit Quarrix") action->trigger();
        }
    // Exactly one proves that a single trigger doesn't run the callback twice.
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(quits, 1);
}

TEST(MainMenu, EditCommandsReachTheFocusedField) {
    ensureWidgetsApplication();
    QWidget window;
    auto* field = new QLineEdit("hello", &window);
    window.show();
    field->setFocus();
    QApplication::setActiveWindow(&window);
    QMenuBar* bar = MainMenu::build(&window, {});
    for (QAction* menuAction : bar->actions())
        for (QAction* action : menuAction->menu()->actions())
            if (action->text() == "Select All") action->trigger();
    // Checked after the trigger: without focus the entry had no field to act on, so the selection
    // would prove nothing.
    if (QApplication::focusWidget() != field) GTEST_SKIP() << "this platform gives no keyboard focus";
    EXPECT_EQ(field->selectedText(), "hello");
}

}  // namespace quarrix
