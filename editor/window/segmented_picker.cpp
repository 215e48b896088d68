/*
 * Draws a row of equal segments and turns clicks and arrow keys into a current index. Both kinds
 * of input end in setCurrentIndex, which filters out-of-range and unchanged values, so the
 * handlers check no bounds. Painting and hit testing share segment(), which keeps the drawn and
 * the clickable areas the same.
 */
#include "editor/window/segmented_picker.h"

#include "look/fonts.h"
#include "look/shadow_cache.h"
#include "look/theme.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace quarrix::editor {

namespace {
constexpr qreal radius = 8;
constexpr qreal inset = 2;
}  // namespace

SegmentedPicker::SegmentedPicker(QStringList titles, QWidget* parent) : QWidget(parent), m_titles(std::move(titles)) {
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SegmentedPicker::setCurrentIndex(int index) {
    // Listeners hear only of real changes, so one that sets the same index back causes no loop.
    // The range check also stops the arrow keys at the ends: with three titles, Right at index 2
    // asks for 3 and nothing happens.
    if (index == m_current || index < 0 || index >= m_titles.size()) return;
    m_current = index;
    update();
    emit currentIndexChanged(index);
}

QSize SegmentedPicker::sizeHint() const { return QSize(200, 28); }

QRectF SegmentedPicker::segment(int index) const {
    const QRectF inner = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    // qMax keeps an empty list from dividing by zero. At 200 by 28 with four titles the inner
    // width is 196, so segments are 49 wide and index 1 starts at x 51.
    const qreal width = inner.width() / qMax(1, int(m_titles.size()));
    return QRectF(inner.left() + index * width, inner.top(), width, inner.height());
}

void SegmentedPicker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::chip());
    painter.drawRoundedRect(box, radius, radius);
    // The 0.8 pen straddles its path, so insetting by half of that keeps the edge inside the
    // widget.
    painter.setPen(QPen(QBrush(Theme::edge(box)), 0.8));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box.adjusted(0.4, 0.4, -0.4, -0.4), radius - 0.4, radius - 0.4);
    const QRectF raised = segment(m_current);
    ShadowCache::paint(painter, ShadowSpec{raised, radius - inset, Theme::shadow(), 2, QPointF(0, 1)});
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::accent());
    painter.drawRoundedRect(raised, radius - inset, radius - inset);
    for (int index = 0; index < m_titles.size(); ++index) {
        const bool current = index == m_current;
        painter.setFont(Fonts::rounded(12, current ? QFont::DemiBold : QFont::Medium));
        painter.setPen(current ? Theme::onAccent() : Theme::primary());
        painter.drawText(segment(index), Qt::AlignCenter, m_titles[index]);
    }
    if (hasFocus()) {
        painter.setPen(QPen(withAlpha(Theme::accent(), 0.6), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), radius, radius);
    }
}

void SegmentedPicker::mousePressEvent(QMouseEvent* event) {
    for (int index = 0; index < m_titles.size(); ++index)
        if (segment(index).contains(event->position())) setCurrentIndex(index);
}

void SegmentedPicker::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Left) setCurrentIndex(m_current - 1);
    else if (event->key() == Qt::Key_Right) setCurrentIndex(m_current + 1);
    else QWidget::keyPressEvent(event);
}

}  // namespace quarrix::editor
