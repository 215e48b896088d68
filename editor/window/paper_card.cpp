/*
 * Paints a white rounded card round its content and makes the whole area one button. A click does
 * not select the card by itself; the owner calls setSelected(), which changes only the edge.
 */
#include "editor/window/paper_card.h"

#include "look/theme.h"

#include <QPainter>
#include <QVBoxLayout>

namespace quarrix::editor {

namespace {
constexpr qreal radius = 12;
}

PaperCard::PaperCard(QWidget* content, int height, QWidget* parent) : QAbstractButton(parent) {
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the card, but a click does not take the focus from where it is.
    setFocusPolicy(Qt::TabFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    // Clicks on the preview belong to the card.
    content->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PaperCard::setSelected(bool selected) {
    if (selected == m_selected) return;
    m_selected = selected;
    update();
}

std::vector<ShadowSpec> PaperCard::castShadows() const {
    // Only described here, not painted, since a shadow falls outside the card's own area.
    return {ShadowSpec{QRectF(rect()), radius, Theme::shadow(), 4, QPointF(0, 2)}};
}

void PaperCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(isDown() ? QColor(246, 246, 250) : QColor(Qt::white));
    painter.drawRoundedRect(box, radius, radius);
    const qreal ring = m_selected ? 2 : 1;
    painter.setPen(QPen(m_selected ? Theme::accent() : QColor::fromRgbF(0, 0, 0, 0.1f), ring));
    painter.setBrush(Qt::NoBrush);
    // A pen paints half to each side of its line, so the line moves in by half its width: the ring
    // of 2 is inset by 1 with radius 11, and nothing is cut off at the edge.
    const QRectF inset = box.adjusted(ring / 2, ring / 2, -ring / 2, -ring / 2);
    painter.drawRoundedRect(inset, radius - ring / 2, radius - ring / 2);
    if (hasFocus()) {
        painter.setPen(QPen(withAlpha(Theme::accent(), 0.5), 1, Qt::DashLine));
        painter.drawRoundedRect(box.adjusted(3, 3, -3, -3), radius - 3, radius - 3);
    }
}

}  // namespace quarrix::editor
