/*
 * Wraps an editor widget in a painted tile, clearing the widget's own frame and background so the
 * tile shows through.
 */
#include "editor/window/field_frame.h"

#include "look/theme.h"

#include <QFrame>
#include <QPainter>
#include <QVBoxLayout>

namespace quarrix::editor {

FieldFrame::FieldFrame(QWidget* field, const QMargins& margins, QWidget* parent) : QWidget(parent), m_field(field) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(margins);
    layout->addWidget(field);
    // Only QFrame-based editors have a frame shape to clear; for others, such as QLineEdit, the
    // style sheet below removes the border.
    if (auto* frame = qobject_cast<QFrame*>(field)) frame->setFrameShape(QFrame::NoFrame);
    // The tile is the background; the editor paints only its text and caret.
    field->setAttribute(Qt::WA_TranslucentBackground);
    field->setAutoFillBackground(false);
    field->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
}

void FieldFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    constexpr qreal radius = Theme::smallRadius;
    constexpr qreal edge = 0.8;
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::chip());
    painter.drawRoundedRect(box, radius, radius);
    painter.setPen(QPen(QBrush(Theme::edge(box)), edge));
    painter.setBrush(Qt::NoBrush);
    // A pen straddles its path, so the path moves in by half the 0.8 line, 0.4, to keep the line
    // inside the tile; the radius shrinks equally.
    painter.drawRoundedRect(box.adjusted(edge / 2, edge / 2, -edge / 2, -edge / 2), radius - edge / 2, radius - edge / 2);
}

}  // namespace quarrix::editor
