/*
 * Draws the editor's icon and mode buttons by hand from theme colours, and gives the other editor
 * widgets shared help for spoken names, Tab focus and scroll bars. A button keeps just its symbol
 * or mode and a few flags, and paintEvent reads the theme afresh, so a repaint is enough to follow
 * a new state. paintEvent draws no shadow: castShadows returns its shape, and the two must keep
 * the same corner radius.
 */
#include "editor/window/editor_buttons.h"

#include "look/focus_ring.h"
#include "look/fonts.h"
#include "look/icons.h"
#include "look/theme.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>

namespace quarrix::editor {

// The match runs from the first " (" to a ")" that ends the text, so "A (b) (c)" gives "A", while
// brackets followed by more words stay.
QString accessibleLabel(const QString& help) {
    static const QRegularExpression shortcut(QStringLiteral(" \\(.*\\)$"));
    return QString(help).remove(shortcut);
}

void takesTabFocus(QWidget* control, std::optional<qreal> radius) {
    control->setFocusPolicy(Qt::TabFocus);
    if (radius) FocusRing::setShapeRadius(control, *radius);
}

void useThinScrollBars(QWidget* scrollArea) {
    // HexArgb writes the alpha into the colour name; a plain name would lose the 45% opacity. The
    // colour is fixed when this runs.
    const QString handle = withAlpha(Theme::secondary(), 0.45).name(QColor::HexArgb);
    // Added to the sheet the widget already has, so earlier rules stay. The argument fills the new
    // text alone.
    scrollArea->setStyleSheet(scrollArea->styleSheet() + QStringLiteral(
        "QScrollBar:vertical { background: transparent; width: 10px; margin: 6px 2px 6px 0; }"
        "QScrollBar:horizontal { background: transparent; height: 10px; margin: 0 6px 2px 6px; }"
        "QScrollBar::handle { background: %1; border-radius: 4px; }"
        "QScrollBar::handle:vertical { min-height: 32px; } QScrollBar::handle:horizontal { min-width: 32px; }"
        "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }"
        "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }").arg(handle));
}

IconButton::IconButton(std::string symbol, const QString& help, Shape shape, QWidget* parent)
    : QAbstractButton(parent), m_symbol(std::move(symbol)), m_shape(shape) {
    setToolTip(help);
    setAccessibleName(accessibleLabel(help));
    setCursor(Qt::PointingHandCursor);
    // The initialiser list has already set m_shape, which sizeHint reads. The ring radius is half
    // the height: 15 for the circle, 14 for the capsule.
    setFixedSize(sizeHint());
    takesTabFocus(this, sizeHint().height() / 2.0);
}

void IconButton::keyPressEvent(QKeyEvent* event) {
    // With Ctrl or Shift held the key goes on to the base class instead of clicking.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        animateClick();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

QSize IconButton::sizeHint() const { return m_shape == Shape::Circle ? QSize(30, 30) : QSize(44, 28); }

std::vector<ShadowSpec> IconButton::castShadows() const {
    if (!isEnabled()) return {};
    const QRectF box = rect();
    return {{box, box.height() / 2, Theme::shadow(), 3, QPointF(0, 1)}};
}

void IconButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? (isDown() ? 0.75 : 1.0) : 0.4);
    const QRectF box = QRectF(rect());
    QPainterPath shape;
    // Half the height as the radius turns 30 by 30 into a circle and 44 by 28 into a capsule, so
    // the shape needs no test here.
    shape.addRoundedRect(box, box.height() / 2, box.height() / 2);
    painter.fillPath(shape, Theme::chip());
    Icons::paint(painter, box, m_symbol, Theme::primary(), 13);
}

ModeButton::ModeButton(Mode mode, QWidget* parent) : QAbstractButton(parent), m_mode(mode) {
    const ModeInfo& info = modeInfo(mode);
    setText(qText(info.title));
    setToolTip(qText(info.hint));
    setAccessibleName(qText(info.title));
    // One of the toolbar's group of modes: the toolbar makes the selected one the Tab stop.
    setFocusPolicy(Qt::NoFocus);
    FocusRing::setShapeRadius(this, Theme::smallRadius + 2);
    setFixedSize(54, 46);
    // A click just emits clicked; the selected look changes through setSelected alone.
    setCheckable(false);
}

void ModeButton::setSelected(bool selected) {
    if (m_selected == selected) return;
    m_selected = selected;
    setAccessibleDescription(selected ? QStringLiteral("selected") : QString());
    update();
}

std::vector<ShadowSpec> ModeButton::castShadows() const {
    if (!m_selected) return {};
    return {{QRectF(rect()), Theme::smallRadius + 2, Theme::shadow(), 5, QPointF(0, 2)}};
}

void ModeButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    const qreal radius = Theme::smallRadius + 2;
    const qreal cardOpacity = m_selected ? 1 : (m_hovering ? 0.5 : 0);
    if (cardOpacity > 0) {
        painter.setPen(Qt::NoPen);
        // The card's own alpha is kept as a factor: a card at 0.8 shows at 0.4 under the pointer.
        painter.setBrush(withAlpha(Theme::card(), Theme::card().alphaF() * cardOpacity));
        painter.drawRoundedRect(box, radius, radius);
    }
    if (m_selected) {
        painter.setPen(QPen(withAlpha(Theme::accent(), 0.35), 1));
        painter.setBrush(Qt::NoBrush);
        // A 1 point pen straddles its path, so half a point inwards keeps the whole outline inside
        // the widget.
        painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    }
    const QColor foreground = m_selected ? Theme::accentText() : Theme::secondary();
    const ModeInfo& info = modeInfo(m_mode);
    const QFont caption = Fonts::rounded(10.5, m_selected ? QFont::DemiBold : QFont::Normal);
    const QFontMetricsF metrics(caption);
    const qreal symbolHeight = 18;
    // Symbol, gap and caption are centred as one block: a caption 13 high gives 34 in all, and a
    // top of 6 in the 46 high button.
    const qreal total = symbolHeight + 3 + metrics.height();
    const qreal top = (box.height() - total) / 2;
    Icons::paint(painter, QRectF(0, top, box.width(), symbolHeight), info.symbol, foreground, 15);
    painter.setFont(caption);
    painter.setPen(foreground);
    painter.drawText(QRectF(0, top + symbolHeight + 3, box.width(), metrics.height()), Qt::AlignCenter, text());
}

void ModeButton::enterEvent(QEnterEvent* event) {
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ModeButton::leaveEvent(QEvent* event) {
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

}  // namespace quarrix::editor
