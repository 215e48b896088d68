#include "look/scroll_column.h"

#include "look/theme.h"
#include "look/theme_center.h"

#include <QApplication>
#include <QChildEvent>
#include <QPainter>
#include <QScrollBar>

namespace quarrix {

namespace {

// `inset` keeps a horizontal thumb off the ends and the bottom of its area, inside the rounded
// corners of a panel the area fills.
void styleScrollBar(QScrollArea* area, ScrollAxis axis, QMargins inset = {}) {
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
            QStringLiteral("QScrollBar:horizontal { background: transparent; height: 8px; margin: %2px %3px %4px %5px; }"
                           "QScrollBar::handle:horizontal { background: %1; border-radius: 3px; min-width: 32px; }"
                           "QScrollBar::add-line, QScrollBar::sub-line { width: 0; }"
                           "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }")
                .arg(rgba)
                .arg(inset.top())
                .arg(inset.right())
                .arg(inset.bottom())
                .arg(inset.left()));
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

namespace {

void setUpThinScrollArea(QScrollArea* area, ScrollAxis axis, QMargins horizontalInset = {}) {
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
    const auto style = [area, vertical, horizontalInset] {
        styleScrollBar(area, ScrollAxis::Horizontal, horizontalInset);
        if (vertical) styleScrollBar(area, ScrollAxis::Vertical);
    };
    style();
    QObject::connect(&ThemeCenter::shared(), &ThemeCenter::coloursChanged, area, style);
}

// As tall as its content, and the thumb's height more while the content is wider than the area:
// the thumb then takes no height from the row.
class ScrollingRow : public QScrollArea {
public:
    ScrollingRow() {
        connect(horizontalScrollBar(), &QScrollBar::rangeChanged, this, [this] { updateGeometry(); });
        // Whatever moved the keyboard into the row (Tab, Shift+Tab, a key of the row's own), the
        // control it reached is scrolled into view with room for its ring.
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
            if (now && widget() && widget()->isAncestorOf(now)) ensureWidgetVisible(now, 16, 0);
        });
    }
    QSize sizeHint() const override { return {widget() ? widget()->sizeHint().width() : 0, rowHeight()}; }
    QSize minimumSizeHint() const override { return {0, rowHeight()}; }

private:
    int rowHeight() const {
        const int content = widget() ? widget()->minimumSizeHint().height() : 0;
        return content + (horizontalScrollBar()->maximum() > 0 ? horizontalScrollBar()->sizeHint().height() : 0);
    }
};

}  // namespace

QScrollArea* makeThinScrollArea(ScrollAxis axis) {
    auto* area = new QScrollArea;
    setUpThinScrollArea(area, axis);
    return area;
}

QScrollArea* makeScrollingRow(QWidget* content) {
    auto* area = new ScrollingRow;
    setUpThinScrollArea(area, ScrollAxis::Horizontal, QMargins(16, 0, 16, 4));
    setTransparentContent(area, content);
    area->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Tab goes to the controls in the row, and brings each into view; the row itself is no stop.
    area->setFocusPolicy(Qt::NoFocus);
    return area;
}

void setTransparentContent(QScrollArea* area, QWidget* content) {
    area->setWidget(content);
    content->setAutoFillBackground(false);
}

}  // namespace quarrix
