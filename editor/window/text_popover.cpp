/*
 * Shows a small popup with a text field and two buttons next to a rectangle of another widget, and
 * reports the outcome through at most one signal. prompt() builds the popover, ties done to the
 * caller's function and passes on to popup(), which measures, moves and then shows it. Keys in the
 * field, keys elsewhere in the popup and button clicks all end in confirm() or cancel(), where
 * m_finished lets only the first through. The two placement functions work on plain rectangles and
 * need no window.
 */
#include "editor/window/text_popover.h"

#include "editor/window/field_frame.h"

#include "look/fonts.h"
#include "look/pastel_background.h"
#include "look/styled_button.h"
#include "look/themed_label.h"
#include "platform/desktop/system_appearance.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace quarrix::editor {

namespace {

constexpr qreal radius = 12;
constexpr int gap = 6;  // between the anchor and the popover

// Key_Enter is the keypad's key. Testing the Control bit alone, rather than comparing all
// modifiers, lets the keypad flag or Shift be set as well.
bool isConfirmKey(const QKeyEvent& event) {
    return (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) &&
           (event.modifiers() & Qt::ControlModifier);
}

// The field's keys that belong to the form rather than to the text.
class FormKeys : public QObject {
public:
    explicit FormKeys(TextPopover* popover) : QObject(popover), m_popover(popover) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
        const auto& key = static_cast<const QKeyEvent&>(*event);
        // Returning true keeps the key from the field, which would otherwise act on it too. A
        // plain Return falls through to false and adds its line.
        if (isConfirmKey(key)) {
            m_popover->confirm();
            return true;
        }
        if (key.key() == Qt::Key_Escape) {
            m_popover->cancel();
            return true;
        }
        return false;
    }

private:
    TextPopover* m_popover;
};

}  // namespace

QRectF popoverAnchor(const QRectF& rect, const QRectF& viewBounds) {
    const QRectF clipped = rect.normalized().intersected(viewBounds);
    // The centre becomes the top left of the small rectangle: an empty request at (30, 40) gives x
    // 30, y 40, size 1 × 1.
    if (clipped.isEmpty()) return QRectF(rect.normalized().center(), QSizeF(1, 1));
    return clipped;
}

QPoint popoverPosition(const QRect& anchor, const QSize& size, const QRect& screen) {
    // For an anchor at (100, 200) of 50 × 20, a 300 × 150 popover and a screen from (0, 0), x is
    // 124 - 150 = -26, later clamped to 0, and y is 200 - 6 - 150 = 44. With the anchor's top at
    // 100, y would be -56, so it goes below, to 119 + 1 + 6 = 126.
    int x = anchor.center().x() - size.width() / 2;
    int y = anchor.top() - gap - size.height();
    if (y < screen.top()) y = anchor.bottom() + 1 + gap;
    // std::clamp needs its low bound no greater than its high one; the max keeps that for a
    // popover larger than the screen, whose left and top edges then stay visible.
    x = std::clamp(x, screen.left(), std::max(screen.left(), screen.right() + 1 - size.width()));
    y = std::clamp(y, screen.top(), std::max(screen.top(), screen.bottom() + 1 - size.height()));
    return QPoint(x, y);
}

TextPopover::TextPopover(const TextRequest& request, const QString& initial, QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint) {
    // close() then also deletes the popover, so it must be created with new, as prompt() does.
    setAttribute(Qt::WA_DeleteOnClose);
    if (SystemAppearance::shared().compositorRuns()) setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);
    column->setSizeConstraint(QLayout::SetFixedSize);
    column->addWidget(new ThemedLabel(request.title, Fonts::rounded(13, QFont::DemiBold), TextStyle::Primary));

    m_field = new QPlainTextEdit(initial);
    m_field->setFont(Fonts::system(13));
    // Tab moves on to the buttons instead of typing a tab character.
    m_field->setTabChangesFocus(true);
    m_field->installEventFilter(new FormKeys(this));
    auto* frame = new FieldFrame(m_field, QMargins(6, 6, 6, 6));
    frame->setFixedSize(300, 92);
    column->addWidget(frame);

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(new ThemedLabel(QStringLiteral("Ctrl+↩ to finish"), Fonts::system(11), TextStyle::Secondary));
    row->addStretch(1);
    auto* cancelButton = new StyledButton(QStringLiteral("Cancel"), ButtonStyle::SoftPill);
    cancelButton->setToolTip(QStringLiteral("Cancel (Esc)"));
    connect(cancelButton, &QAbstractButton::clicked, this, &TextPopover::cancel);
    row->addWidget(cancelButton);
    auto* confirmButton = new StyledButton(request.button, ButtonStyle::Accent);
    confirmButton->setToolTip(request.button + QStringLiteral(" (Ctrl+↩)"));
    connect(confirmButton, &QAbstractButton::clicked, this, &TextPopover::confirm);
    row->addWidget(confirmButton);
    column->addLayout(row);
}

QString TextPopover::trimmed(const QString& text) { return text.trimmed(); }

QString TextPopover::text() const { return m_field->toPlainText(); }

void TextPopover::popup(QWidget* over, const QRectF& anchor) {
    const QRectF local = popoverAnchor(anchor, QRectF(over->rect()));
    const QRect global(over->mapToGlobal(local.topLeft().toPoint()), local.size().toSize().expandedTo(QSize(1, 1)));
    // The size must be settled before it is read below to place the window.
    adjustSize();
    const QScreen* screen = over->screen();
    move(popoverPosition(global, size(), screen ? screen->availableGeometry() : QRect(global.topLeft(), size())));
    show();
}

TextPopover* TextPopover::prompt(QWidget* over, const QRectF& anchor, const TextRequest& request,
                                 const QString& initial, std::function<void(const QString&)> completion) {
    auto* popover = new TextPopover(request, initial, over);
    // With over as the context object, the connection ends when over is destroyed. Cancelling or
    // clicking outside never calls completion.
    connect(popover, &TextPopover::done, over, [completion = std::move(completion)](const QString& text) {
        if (completion) completion(text);
    });
    popover->popup(over, anchor);
    return popover;
}

void TextPopover::confirm() {
    if (m_finished) return;
    m_finished = true;
    const QString result = trimmed(text());
    close();
    emit done(result);
}

void TextPopover::cancel() {
    if (m_finished) return;
    m_finished = true;
    close();
    emit cancelled();
}

void TextPopover::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    activateWindow();
    m_field->setFocus(Qt::PopupFocusReason);
    m_field->moveCursor(QTextCursor::End);
}

// Serves the keys that the field's filter doesn't see, as when a button has the focus.
void TextPopover::keyPressEvent(QKeyEvent* event) {
    if (isConfirmKey(*event)) confirm();
    else if (event->key() == Qt::Key_Escape) cancel();
    else QWidget::keyPressEvent(event);
}

void TextPopover::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Without a compositor the corners cannot be see-through, so they are cut away instead.
    if (testAttribute(Qt::WA_TranslucentBackground)) return;
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), radius, radius);
    setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

void TextPopover::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the one-pixel outline on whole pixels: 300 wide, it runs from 0.5
    // to 299.5.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, radius, radius);
    painter.save();
    painter.setClipPath(shape);
    paintPastelBackground(painter, QRectF(rect()), false);
    // The clip is lifted before the outline is drawn, or it would cut off the outer half of the
    // stroke.
    painter.restore();
    painter.setPen(QPen(withAlpha(Theme::primary(), 0.16), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
}

}  // namespace quarrix::editor
