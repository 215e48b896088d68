// Pop-up menus and Qt's own file dialog in the program's look. Menus are made by Qt in many
// places (menu bar, context menus, option pickers), so rather than dressing each one where it is
// made, an application-wide filter gives every menu the rounded face, the card surface of the
// theme with its edge and rounded corners, and accent-filled rows; the theme centre dresses the
// menus that exist again whenever the colours change. The fallback file dialog takes the
// application palette by itself; dressFileDialog gives it the window's rounded face as well.
#pragma once

class QDialog;
class QFileDialog;
class QMenu;
class QString;

namespace quarrix {

// Installs the menu filter once (needs a QApplication) and redresses every existing menu.
void dressPopups();

// The style sheet of a menu in the live palette and scheme.
QString menuStyleSheet();
void dressMenu(QMenu& menu);

void dressFileDialog(QFileDialog& dialog);

// A dialog of the program's: a title bar with a close button only (a dialog is neither minimised
// nor maximised) and the window's rounded face for every text inside, stock fields included.
void dressDialog(QDialog& dialog);

}  // namespace quarrix
