/*
 * Collects pointer input into strokes and paints them as ink. A press starts m_current, moves
 * extend it, and the release moves it into m_strokes and emits strokesChanged. Painting joins
 * both, so the stroke in progress looks the same as it will once finished.
 */
#include "editor/window/signature_pad.h"

#include "look/fonts.h"
#include "look/icons.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace quarrix::editor {

namespace {

constexpr qreal radius = 14;
constexpr qreal inkWidth = 2.6;

QColor black(qreal opacity) { return QColor::fromRgbF(0, 0, 0, float(opacity)); }

}  // namespace

SignaturePad::SignaturePad(QWidget* parent) : QWidget(parent) {
    setCursor(Qt::CrossCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(180);
    setAccessibleName(QStringLiteral("Signature pad"));
    setAccessibleDescription(
        QStringLiteral("Draw your signature with the trackpad or mouse, or choose Type to type your name instead."));
}

// Setting equal strokes emits nothing, so an owner can write back what it just read without a
// loop. A stroke in progress stays in m_current and is added on release.
void SignaturePad::setStrokes(const PadStrokes& strokes) {
    if (strokes == m_strokes) return;
    m_strokes = strokes;
    update();
    emit strokesChanged();
}

void SignaturePad::record(const QPointF& position) {
    // On a pad 536 by 180, a pointer at (600, -5) is recorded as (536, 0).
    const qreal x = std::clamp(position.x(), qreal(0), qreal(width()));
    const qreal y = std::clamp(position.y(), qreal(0), qreal(height()));
    m_current.emplace_back(x, y);
    update();
}

void SignaturePad::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    m_current.clear();
    // Recording the press itself means a click without movement leaves one point, which is drawn
    // as a dot.
    record(event->position());
}

void SignaturePad::mouseMoveEvent(QMouseEvent* event) {
    // A move event names its held buttons in buttons(), not button(). An empty m_current means no
    // left press began a stroke here.
    if (!(event->buttons() & Qt::LeftButton) || m_current.empty()) return;
    record(event->position());
}

void SignaturePad::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || m_current.empty()) return;
    PadStroke finished;
    // The swap empties m_current before the signal goes out, so a listener finds the finished
    // stroke in strokes() and not in current() as well.
    finished.swap(m_current);
    m_strokes.push_back(std::move(finished));
    update();
    emit strokesChanged();
}

void SignaturePad::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(box, radius, radius);

    // At height 180 the signing line lies at 129.6 and the hint is centred in the top 108, clear
    // of it.
    const qreal lineY = 0.72 * box.height();
    painter.fillRect(QRectF(30, lineY, box.width() - 60, 1), black(0.18));
    Icons::paint(painter, QRectF(30, lineY - 18, 14, 14), "xmark", black(0.3), 11);

    if (showsHint()) {
        painter.setFont(Fonts::callout());
        painter.setPen(black(0.6));
        painter.drawText(QRectF(0, 0, box.width(), 0.6 * box.height()), Qt::AlignCenter,
                         QStringLiteral("Sign here with your trackpad or mouse"));
    }

    // Works on a copy, so painting never commits the unfinished stroke.
    PadStrokes ink = m_strokes;
    if (!m_current.empty()) ink.push_back(m_current);
    painter.strokePath(strokePath(ink), QPen(signatureInk(), inkWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));

    // The border comes last so that ink pinned to the edge does not cover it.
    painter.setPen(QPen(black(0.12), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
}

}  // namespace quarrix::editor
