#include "window/scroll_column.h"

#include "look/theme.h"
#include "look/theme_center.h"

#include <QChildEvent>
#include <QPainter>
#include <QScrollBar>

namespace quarrix {

namespace {

void styleScrollBar(QScrollArea* area, ScrollAxis axis) {
    const QColor thumb = withAlpha(Theme::secondary(), 0.28);
    const QString rgba = QStringLiteral("rgba(%1,%2,%3,%4)").arg(thumb.red()).arg(thumb.green()).arg(thumb.blue()).arg(thumb.alphaF());
    if (axis == ScrollAxis::Vertical) {
        area->verticalScrollBar()->setStyleSheet(
            QStringLiteral("QScrollBar:vertical { background: transparent; width: 10px; margin: 8px 2px 8px 0; }"
                           "QScrollBar::handle:vertical { background: %1; border-radius: 4px; min-height: 32px; }"
                           "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }"
                           "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }")
                .arg(rgba));
    } else {
        area->horizontalScrollBar()->setStyleSheet(
            QStringLiteral("QScrollBar:horizontal { background: transparent; height: 8px; }"
                           "QScrollBar::handle:horizontal { background: %1; border-radius: 3px; min-width: 32px; }"
                           "QScrollBar::add-line, QScrollBar::sub-line { width: 0; }"
                           "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }")
                .arg(rgba));
    }
}

}  // namespace

ShadowedContent::ShadowedContent(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TranslucentBackground); }

void ShadowedContent::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintCastShadows(this, painter);
}

void ShadowedContent::childEvent(QChildEvent* event) {
    QWidget::childEvent(event);
    if (event->added() && event->child()->isWidgetType()) event->child()->installEventFilter(this);
}

bool ShadowedContent::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::LayoutRequest) update();
    return handled;
}

bool ShadowedContent::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::LayoutRequest:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide: update(); break;
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

QScrollArea* makeThinScrollArea(ScrollAxis axis) {
    auto* area = new QScrollArea;
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    const bool vertical = axis == ScrollAxis::Vertical;
    // A page that scrolls down also scrolls across where it must: on a small or scaled screen the
    // window may be narrower than its content, whose far side would otherwise be cut off.
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    // Transparent without a style sheet: one on the area would put every widget of the column
    // under the style sheet style, which polishes, measures and paints each of them more slowly.
    // Its content goes in with setTransparentContent.
    area->viewport()->setAutoFillBackground(false);
    // Where both bars show (a scaled window on a small screen), the area's own corner would paint
    // a square of the window colour over the panel's rounded corner; a plain widget paints nothing.
    area->setCornerWidget(new QWidget);
    const auto style = [area, vertical] {
        styleScrollBar(area, ScrollAxis::Horizontal);
        if (vertical) styleScrollBar(area, ScrollAxis::Vertical);
    };
    style();
    QObject::connect(&ThemeCenter::shared(), &ThemeCenter::coloursChanged, area, style);
    return area;
}

void setTransparentContent(QScrollArea* area, QWidget* content) {
    area->setWidget(content);
    content->setAutoFillBackground(false);
}

}  // namespace quarrix
