#include "look/popup_look.h"

#include "look/fonts.h"
#include "look/theme.h"

#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QMenu>

namespace quarrix {

namespace {

// The menu's own text size: the main window's rounded body size.
constexpr qreal menuTextSize = 13;
constexpr char dressedProperty[] = "quarrixDressedSheet";

QColor opaqueOver(QColor top, const QColor& bottom) {
    const float alpha = top.alphaF();
    return QColor::fromRgbF(top.redF() * alpha + bottom.redF() * (1 - alpha),
                            top.greenF() * alpha + bottom.greenF() * (1 - alpha),
                            top.blueF() * alpha + bottom.blueF() * (1 - alpha));
}

QString css(const QColor& color) {
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(QString::number(color.alphaF(), 'f', 3));
}

class MenuFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Polish comes before the menu lays out its rows, so the sheet's paddings count.
        if (event->type() == QEvent::Polish) {
            if (auto* menu = qobject_cast<QMenu*>(watched)) dressMenu(*menu);
        }
        return false;
    }
};

}  // namespace

QString menuStyleSheet() {
    const QColor window = Theme::backdrop(1);
    const QColor surface = opaqueOver(Theme::card(), window);
    const QColor edge = withAlpha(Theme::secondary(), 0.28);
    const QColor divider = withAlpha(Theme::secondary(), 0.22);
    return QStringLiteral(
               "QMenu { background: %1; border: 1px solid %2; border-radius: %3px; padding: 6px; }"
               "QMenu::item { color: %4; background: transparent; border-radius: %5px; padding: 5px 24px 5px 12px; }"
               "QMenu::item:selected { color: %6; background: %7; }"
               "QMenu::item:disabled { color: %8; background: transparent; }"
               "QMenu::separator { height: 1px; background: %9; margin: 5px 8px; }")
        .arg(css(surface), css(edge), QString::number(Theme::cardRadius), css(Theme::primary()),
             QString::number(Theme::smallRadius - 2), css(Theme::onAccent()), css(Theme::accent()),
             css(Theme::secondary()), css(divider));
}

void dressMenu(QMenu& menu) {
    const QString sheet = menuStyleSheet();
    // Setting the sheet polishes the menu again; the property keeps that from looping.
    if (menu.property(dressedProperty).toString() == sheet) return;
    menu.setProperty(dressedProperty, sheet);
    // The corners outside the rounded frame show what lies below the menu.
    menu.setAttribute(Qt::WA_TranslucentBackground);
    menu.setWindowFlag(Qt::NoDropShadowWindowHint);
    // A menu whose maker chose its font (a pop-up button's list in the button's face) keeps it.
    if (!menu.testAttribute(Qt::WA_SetFont)) menu.setFont(Fonts::rounded(menuTextSize));
    menu.setStyleSheet(sheet);
}

void dressPopups() {
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!application) return;
    static MenuFilter* filter = nullptr;
    if (!filter) {
        filter = new MenuFilter(application);
        application->installEventFilter(filter);
    }
    for (QWidget* widget : QApplication::allWidgets()) {
        if (auto* menu = qobject_cast<QMenu*>(widget)) dressMenu(*menu);
    }
}

void dressFileDialog(QFileDialog& dialog) {
    dressDialog(dialog);
    dialog.setFont(Fonts::rounded(menuTextSize));
}

void dressDialog(QDialog& dialog) {
    dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    dialog.setFont(Fonts::rounded(13));
}

}  // namespace quarrix
