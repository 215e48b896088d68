#include "look/app_style.h"

#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyleFactory>
#include <QWidget>

namespace quarrix {

namespace {

// The overflow arrow of a menu or tool bar: two chevrons pointing along the bar, mirrored for
// right-to-left layouts, in the text colour of buttons.
QIcon extensionArrow(Qt::Orientation bar, bool rightToLeft, const QColor& color) {
    QIcon icon;
    for (const int size : {16, 32}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(size / 16.0, size / 16.0);
        if (bar == Qt::Vertical) {
            // Down: the horizontal drawing turned a quarter clockwise.
            painter.translate(16, 0);
            painter.rotate(90);
        } else if (rightToLeft) {
            painter.translate(16, 0);
            painter.scale(-1, 1);
        }
        QPainterPath chevrons;
        for (const qreal left : {4.5, 8.5}) {
            chevrons.moveTo(left, 4.5);
            chevrons.lineTo(left + 3, 8);
            chevrons.lineTo(left, 11.5);
        }
        painter.setPen(QPen(color, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(chevrons);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace

// Around the style the application would have had: the desktop's, or the one the user asked for
// (-style, QT_STYLE_OVERRIDE).
AppStyle::AppStyle() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}

QIcon AppStyle::standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const {
    if (icon == SP_ToolBarHorizontalExtensionButton || icon == SP_ToolBarVerticalExtensionButton) {
        const bool rightToLeft = (widget ? widget->layoutDirection() : QGuiApplication::layoutDirection()) == Qt::RightToLeft;
        const QPalette palette = widget ? widget->palette() : QGuiApplication::palette();
        return extensionArrow(icon == SP_ToolBarHorizontalExtensionButton ? Qt::Horizontal : Qt::Vertical, rightToLeft,
                              palette.color(QPalette::ButtonText));
    }
    return QProxyStyle::standardIcon(icon, option, widget);
}

}  // namespace quarrix
