/*
 * Draws the option controls by hand from the theme's colours and turns mouse and keyboard input
 * into their signals. Each control has two ways in: a setter for the program, which changes what
 * is shown without emitting the control's own signal, and a path for the user, which changes it
 * and then emits. This keeps a stored value that is shown again from coming back as a new choice.
 * Positions that slide live in a QVariantAnimation whose value the paint code reads, so layout
 * never takes part in a movement. The controls mark themselves as drawing their own focus ring,
 * NumberField through its editor.
 */
#include "look/option_controls.h"

#include "look/focus_ring.h"
#include "look/fonts.h"
#include "look/icons.h"
#include "look/motion.h"
#include "look/shadow_cache.h"
#include "look/theme.h"
#include "look/theme_center.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <QtMath>

#include <algorithm>
#include <cmath>
#include <utility>

namespace quarrix {
namespace {

bool isDark() { return Theme::scheme() == ColorScheme::Dark; }

QFont controlFont(QFont::Weight weight = QFont::Normal) { return Fonts::rounded(12.5, weight); }

// The sunken track of segmented pickers and sliders, and the bed of fields.
QColor trackFill() { return isDark() ? withAlpha(Qt::white, 0.08) : withAlpha(Theme::ink(), 0.06); }
// A raised tile: the chosen segment, a pop-up button, a slider's knob.
QColor tileFill() { return isDark() ? QColor::fromRgbF(1, 1, 1, 0.17f) : QColor(Qt::white); }
QColor hairline() { return isDark() ? withAlpha(Qt::white, 0.12) : withAlpha(Theme::ink(), 0.12); }

void paintTile(QPainter& painter, const QRectF& box, qreal radius) {
    // The shadow goes down first, so the tile lies on top of it. The 0.3 inset is half the pen's
    // width and keeps the outline inside the box. Pen and brush stay changed afterwards, so
    // callers set their own before they draw on.
    ShadowCache::paint(painter, ShadowSpec{box, radius, isDark() ? withAlpha(Qt::black, 0.35) : withAlpha(Theme::ink(), 0.16),
                                           2.5, QPointF(0, 1)});
    painter.setPen(QPen(hairline(), 0.6));
    painter.setBrush(tileFill());
    painter.drawRoundedRect(box.adjusted(0.3, 0.3, -0.3, -0.3), radius, radius);
}

void paintFocusRing(QPainter& painter, const QRectF& box, qreal radius) { FocusRing::paint(painter, box, radius); }

bool showsFocusRing(const QWidget* widget) { return FocusRing::isShown(widget); }

void animateTo(QVariantAnimation& animation, double target, int durationMs) {
    // With reduced motion gentle() returns none, and Motion::animate() then jumps to the target; a
    // duration of 0 does the same.
    Motion::animate(animation, target, Motion::gentle(Animation::easeOut(durationMs)));
}

}  // namespace

// SegmentedControl ---------------------------------------------------------------------------------

SegmentedControl::SegmentedControl(const QStringList& titles, int width, QWidget* parent)
    : QWidget(parent), m_titles(titles), m_width(width) {
    // Its own width where there is room; in a narrow window it gives way down to what the titles
    // need in the regular weight.
    setFixedHeight(height);
    // Maximum makes sizeHint() the upper limit, so a layout may shrink the control to its minimum
    // width but not stretch it.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    const QFontMetricsF regular(controlFont());
    // The 4 is the track's 2 px margin on both sides, and each title gets 8 px of air. Titles 40,
    // 50 and 60 px wide need 4 + 48 + 58 + 68 = 178, so a control of width 240 may shrink to 178,
    // while one of width 160 keeps 160.
    qreal least = 4;
    for (const QString& title : titles) least += regular.horizontalAdvance(title) + 8;
    setMinimumWidth(qMin(width, qCeil(least)));
    resize(width, height);
    setFocusPolicy(Qt::StrongFocus);
    FocusRing::setDrawsOwnRing(this);
    // Without tracking, move events arrive only while a button is held, and the hovered title
    // would not light up.
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    // Gives the knob a valid current value from the start, which paintEvent() and the first
    // animation read.
    m_knob.setStartValue(0.0);
    m_knob.setEndValue(0.0);
    connect(&m_knob, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

QSize SegmentedControl::sizeHint() const { return QSize(m_width, height); }

void SegmentedControl::setSelected(int index) {
    // An index outside the titles counts as no selection, so m_selected is either -1 or a valid
    // index and can be used on m_titles after a test for -1.
    if (index < -1 || index >= m_titles.size()) index = -1;
    if (index == m_selected) return;
    // The tile slides only from one shown segment to another. Coming from no selection there is no
    // tile to move, and in a hidden control nobody would see it.
    const bool slides = m_selected >= 0 && index >= 0 && isVisible();
    m_selected = index;
    // When the selection is cleared the knob keeps its old position; paintEvent() draws no tile
    // while m_selected is -1.
    if (index >= 0) {
        if (slides) animateTo(m_knob, index, 160);
        else Motion::animate(m_knob, double(index), std::nullopt);
    }
    update();
}

// Accepts fractions, because the sliding tile passes the knob's current value: 0.25 is the box a
// quarter of the way from segment 0 to segment 1, in both place and width. Painting and hit
// testing use the same boxes, so a click lands on the segment that is seen.
QRectF SegmentedControl::segmentBox(qreal index) const {
    // Equal segments, unless a title would not fit its share: then each segment gets its title's
    // width and an equal part of what is left, so a long title takes room from short ones.
    const qsizetype count = qMax<qsizetype>(1, m_titles.size());
    const qreal inner = width() - 4.0;
    std::vector<qreal> widths(std::size_t(count), inner / count);
    const QFontMetricsF bold(controlFont(QFont::DemiBold));
    std::vector<qreal> needed;
    qreal total = 0;
    for (const QString& title : m_titles) {
        needed.push_back(bold.horizontalAdvance(title) + 8);
        total += needed.back();
    }
    // Measured in the bold weight whichever segment is chosen, so the widths do not change when
    // the selection moves.
    const bool crowded = std::ranges::any_of(needed, [&](qreal need) { return need > inner / count; });
    // With inner 200 and needs of 80, 30, 30 and 20, the equal share is 50 and the first title
    // does not fit. The total is 160, the 40 left over gives 10 to each, and the widths become 90,
    // 40, 40 and 30. The test on total makes sure that there is something left to share out.
    if (crowded && total < inner)
        for (std::size_t at = 0; at < needed.size(); ++at) widths[at] = needed[at] + (inner - total) / count;
    const auto left = [&](int at) {
        qreal x = 2;
        for (int before = 0; before < at && before < int(widths.size()); ++before) x += widths[std::size_t(before)];
        return x;
    };
    const int whole = std::clamp(int(std::floor(index)), 0, int(count) - 1);
    const qreal part = std::clamp(index - whole, 0.0, 1.0);
    // The last segment is its own neighbour, so the sums below stay inside the list at the right
    // end.
    const int next = std::min(whole + 1, int(count) - 1);
    // Continuing with widths of 90, 40, 40 and 30, index 0.25 gives x = 2 + 0.25 * (92 - 2) =
    // 24.5, and the width below is 90 + 0.25 * (40 - 90) = 77.5.
    const qreal x = left(whole) + part * (left(next) - left(whole));
    const qreal w = widths[std::size_t(whole)] + part * (widths[std::size_t(next)] - widths[std::size_t(whole)]);
    return QRectF(x, 2, w, height - 4);
}

QRect SegmentedControl::segmentRect(int index) const { return segmentBox(index).toAlignedRect(); }

int SegmentedControl::segmentAt(const QPoint& point) const {
    // A point on the edge shared by two segments belongs to the left one, which is tested first.
    // The 2 px margin around the segments belongs to none and gives -1.
    for (int index = 0; index < m_titles.size(); ++index)
        if (segmentBox(index).contains(point)) return index;
    return -1;
}

// The user's path, for clicks and arrow keys. An invalid index, such as -1 from segmentAt(), is
// ignored. The selection is set before the signal, so a listener that reads it sees the new one;
// choosing the present segment again emits too.
void SegmentedControl::choose(int index) {
    if (index < 0 || index >= m_titles.size()) return;
    setSelected(index);
    emit chosen(index);
}

void SegmentedControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect());
    const qreal radius = 8;
    painter.setPen(Qt::NoPen);
    painter.setBrush(trackFill());
    painter.drawRoundedRect(track, radius, radius);
    // Set after the track is painted, so a disabled control dims its tile and titles while its
    // track keeps full strength.
    if (!isEnabled()) painter.setOpacity(0.45);

    // Hairlines between neighbours that are neither chosen nor under the pointer.
    for (int index = 1; index < m_titles.size(); ++index) {
        if (index == m_selected || index - 1 == m_selected) continue;
        const qreal x = segmentBox(index).left();
        painter.fillRect(QRectF(x - 0.5, 8, 1, height - 16), hairline());
    }
    // Placed by the knob and not by m_selected, so during a slide the tile lies between segments
    // while the titles already show the new choice.
    if (m_selected >= 0) paintTile(painter, segmentBox(m_knob.currentValue().toDouble()).adjusted(0.5, 0.5, -0.5, -0.5), radius - 2);

    for (int index = 0; index < m_titles.size(); ++index) {
        const bool chosen = index == m_selected;
        const QRectF box = segmentBox(index).adjusted(3, 0, -3, 0);
        // The chosen segment is bold where its title still fits bold; a title is cut only when it
        // does not fit even in the regular weight.
        QFont font = controlFont(chosen ? QFont::DemiBold : QFont::Normal);
        if (chosen && QFontMetricsF(font).horizontalAdvance(m_titles[index]) > box.width()) font = controlFont();
        painter.setFont(font);
        painter.setPen(chosen || index == m_hovered ? Theme::primary() : Theme::secondary());
        painter.drawText(box, Qt::AlignCenter, QFontMetricsF(font).elidedText(m_titles[index], Qt::ElideRight, box.width()));
    }
    if (showsFocusRing(this)) paintFocusRing(painter, track, radius);
}

void SegmentedControl::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    choose(segmentAt(event->position().toPoint()));
}

void SegmentedControl::mouseMoveEvent(QMouseEvent* event) {
    const int hovered = segmentAt(event->position().toPoint());
    // Moves within one segment change nothing on screen, so they cause no repaint.
    if (hovered == m_hovered) return;
    m_hovered = hovered;
    update();
}

void SegmentedControl::leaveEvent(QEvent*) {
    m_hovered = -1;
    update();
}

void SegmentedControl::keyPressEvent(QKeyEvent* event) {
    const int count = int(m_titles.size());
    // With nothing chosen, either arrow picks the first segment. At the ends the index stays put
    // and does not wrap round. Other keys go to the base class, so that a parent can still handle
    // them.
    if (event->key() == Qt::Key_Left) choose(m_selected < 0 ? 0 : qMax(0, m_selected - 1));
    else if (event->key() == Qt::Key_Right) choose(m_selected < 0 ? 0 : qMin(count - 1, m_selected + 1));
    else QWidget::keyPressEvent(event);
}

// PopUpButton -------------------------------------------------------------------------------------

PopUpButton::PopUpButton(const QStringList& titles, int width, QWidget* parent)
    : QAbstractButton(parent), m_titles(titles), m_width(width) {
    setFixedHeight(SegmentedControl::height);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    // The button may be squeezed to 120 px, or stays at its own width if that is less;
    // paintEvent() shortens the title to the room left.
    setMinimumWidth(qMin(width, 120));
    resize(width, SegmentedControl::height);
    setFocusPolicy(Qt::StrongFocus);
    FocusRing::setDrawsOwnRing(this);
    setCursor(Qt::PointingHandCursor);
    // QAbstractButton emits clicked for the mouse and for the space bar, so both open the menu.
    connect(this, &QAbstractButton::clicked, this, &PopUpButton::openMenu);
}

QSize PopUpButton::sizeHint() const { return QSize(m_width, SegmentedControl::height); }

void PopUpButton::setSelected(int index) {
    if (index < -1 || index >= m_titles.size()) index = -1;
    if (index == m_selected) return;
    m_selected = index;
    // The title is kept as the button's text, which is what paintEvent() draws; with no selection
    // it is empty.
    setText(index >= 0 ? m_titles[index] : QString());
    update();
}

void PopUpButton::openMenu() {
    QMenu menu(this);
    menu.setFont(controlFont());
    for (int index = 0; index < m_titles.size(); ++index) {
        QAction* action = menu.addAction(m_titles[index]);
        action->setCheckable(true);
        action->setChecked(index == m_selected);
        // The index travels with the action, so the choice is read back from the picked item
        // without comparing titles, which might be equal.
        action->setData(index);
    }
    // The menu opens with the chosen item over the button, as pop-up buttons do.
    QAction* current = m_selected >= 0 ? menu.actions().at(m_selected) : nullptr;
    // exec() places the given action at the given point, so the button's top left corner brings
    // the chosen item over it. Without a chosen item the point is the bottom left corner, and the
    // menu drops below.
    const QPoint origin = mapToGlobal(current ? QPoint(0, 0) : QPoint(0, height()));
    // exec() runs its own event loop until the menu closes and returns null when it is dismissed,
    // which leaves the selection alone. Picking the item that is already chosen still emits.
    if (QAction* picked = menu.exec(origin, current)) {
        const int index = picked->data().toInt();
        setSelected(index);
        emit chosen(index);
    }
}

void PopUpButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) painter.setOpacity(0.45);
    // Leaves 1 px at the top and sides and 2 px below the tile. Its shadow can show only in that
    // margin, since painting stops at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -2);
    paintTile(painter, box, 7);
    if (m_hovered && isEnabled()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(Theme::violet(), 0.06));
        painter.drawRoundedRect(box, 7, 7);
    }
    const QRectF chevron(box.right() - 22, box.top(), 16, box.height());
    Icons::paint(painter, chevron, "chevron.up.chevron.down", Theme::accentText(), 12);
    painter.setFont(controlFont(QFont::Medium));
    painter.setPen(Theme::primary());
    // In a 200 px button the tile ends at 199, the chevron covers 177 to 193 and the text stops at
    // 173, so a long title is cut 4 px before the chevron.
    const QRectF textBox = box.adjusted(10, 0, -26, 0);
    painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(painter.font()).elidedText(text(), Qt::ElideRight, textBox.width()));
    if (showsFocusRing(this)) paintFocusRing(painter, box, 7);
}

void PopUpButton::enterEvent(QEnterEvent* event) {
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void PopUpButton::leaveEvent(QEvent* event) {
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// SmallButton -------------------------------------------------------------------------------------

SmallButton::SmallButton(const QString& text, QWidget* parent) : QAbstractButton(parent) {
    setText(text);
    setFont(controlFont(QFont::Medium));
    setFocusPolicy(Qt::StrongFocus);
    FocusRing::setDrawsOwnRing(this);
    setCursor(Qt::PointingHandCursor);
    // Makes Qt repaint the button when the pointer enters or leaves; paintEvent() asks
    // underMouse() and keeps no hover flag of its own.
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize SmallButton::sizeHint() const {
    // The 24 is the room beside the text, 12 px on either side. The text is drawn without being
    // shortened, so the button relies on getting this width, and the Fixed policy asks layouts for
    // it.
    return QSize(qCeil(QFontMetricsF(font()).horizontalAdvance(text()) + 24), SegmentedControl::height);
}

void SmallButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) painter.setOpacity(0.45);
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -2);
    paintTile(painter, box, 7);
    if (isDown() || underMouse()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(Theme::violet(), isDown() ? 0.14 : 0.07));
        painter.drawRoundedRect(box, 7, 7);
    }
    painter.setFont(font());
    painter.setPen(Theme::accentText());
    painter.drawText(box, Qt::AlignCenter, text());
    if (showsFocusRing(this)) paintFocusRing(painter, box, 7);
}

// ToggleButton ------------------------------------------------------------------------------------

namespace {

constexpr QSizeF checkboxSize{16, 16};
constexpr QSizeF switchSize{32, 18};
constexpr qreal toggleGap = 8;

}  // namespace

ToggleButton::ToggleButton(const QString& text, Look look, QWidget* parent) : QAbstractButton(parent), m_look(look) {
    setText(text);
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    FocusRing::setDrawsOwnRing(this);
    setFont(Fonts::rounded(13));
    m_knob.setStartValue(0.0);
    m_knob.setEndValue(0.0);
    connect(&m_knob, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::toggled, this, [this](bool on) {
        // A hidden toggle gets a duration of 0 and jumps, so it does not appear halfway through a
        // movement.
        animateTo(m_knob, on ? 1.0 : 0.0, isVisible() ? 140 : 0);
    });
}

void ToggleButton::setShownChecked(bool checked) {
    if (checked == isChecked()) return;
    // Blocks the toggled signal for outside listeners and also for the constructor's own handler
    // that moves the knob. The knob is therefore set by hand below; it is a separate object, so
    // its signals still arrive.
    const QSignalBlocker quiet(this);
    setChecked(checked);
    Motion::animate(m_knob, checked ? 1.0 : 0.0, std::nullopt);
    update();
}

void ToggleButton::nextCheckState() { setChecked(!isChecked()); }

QSize ToggleButton::sizeHint() const {
    const QSizeF mark = m_look == Look::Checkbox ? checkboxSize : switchSize;
    const QFontMetricsF metrics(font());
    // Follows the layout in paintEvent(): a checkbox starts at 1, is 16 wide and has its text 8 px
    // further on, at 25. A text of 100 px gives 126, which leaves 1 px to spare on the right.
    return QSize(qCeil(mark.width() + toggleGap + metrics.horizontalAdvance(text()) + 2),
                 qCeil(qMax(mark.height() + 4, metrics.height() + 4)));
}

void ToggleButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) painter.setOpacity(0.45);
    // Runs from 0 for off to 1 for on and blends the two looks, so the mark may be in between
    // while isChecked() already has its final value.
    const qreal on = m_knob.currentValue().toDouble();
    const QSizeF markSize = m_look == Look::Checkbox ? checkboxSize : switchSize;
    const QRectF mark(QPointF(1, (height() - markSize.height()) / 2), markSize);
    if (m_look == Look::Checkbox) {
        const qreal radius = 4.5;
        // The empty box stays underneath until the mark is fully on, so the filled one fades in
        // over it and not over bare background.
        if (on < 1) {
            painter.setPen(QPen(isDark() ? withAlpha(Qt::white, 0.3) : withAlpha(Theme::ink(), 0.28), 1));
            painter.setBrush(isDark() ? withAlpha(Qt::white, 0.06) : QColor(Qt::white));
            painter.drawRoundedRect(mark.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
        }
        if (on > 0) {
            // Multiplied, so that a disabled box stays dim while it fades: halfway on it is 0.45 *
            // 0.5 = 0.225.
            painter.setOpacity(painter.opacity() * on);
            painter.setPen(Qt::NoPen);
            painter.setBrush(Theme::accentGradient(mark));
            painter.drawRoundedRect(mark, radius, radius);
            Icons::paint(painter, mark, "checkmark", Theme::onAccent(), 12);
            // Brings back the opacity from before the fade, because the text is still to be drawn
            // with it.
            painter.setOpacity(isEnabled() ? 1 : 0.45);
        }
    } else {
        const qreal radius = mark.height() / 2;
        painter.setPen(Qt::NoPen);
        painter.setBrush(isDark() ? withAlpha(Qt::white, 0.16) : withAlpha(Theme::ink(), 0.14));
        painter.drawRoundedRect(mark, radius, radius);
        if (on > 0) {
            painter.save();
            painter.setOpacity(painter.opacity() * on);
            painter.setBrush(Theme::accentGradient(mark));
            painter.drawRoundedRect(mark, radius, radius);
            painter.restore();
        }
        const qreal knob = mark.height() - 4;
        // The switch is 32 by 18, so the knob is 14 wide with 2 px around it. Its left edge
        // travels 32 - 14 - 4 = 14 px, from 3 when off to 17 when on.
        const QRectF knobBox(mark.left() + 2 + on * (mark.width() - knob - 4), mark.top() + 2, knob, knob);
        ShadowCache::paint(painter, ShadowSpec{knobBox, knob / 2, withAlpha(Qt::black, 0.25), 2, QPointF(0, 1)});
        painter.setBrush(Qt::white);
        painter.drawEllipse(knobBox);
    }
    painter.setFont(font());
    painter.setPen(Theme::primary());
    const QRectF textBox(mark.right() + toggleGap, 0, width() - mark.right() - toggleGap, height());
    painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter, text());
    if (showsFocusRing(this))
        paintFocusRing(painter, mark.adjusted(-2, -2, 2, 2), m_look == Look::Checkbox ? 6 : mark.height() / 2 + 2);
}

// Slider ------------------------------------------------------------------------------------------

namespace {

constexpr qreal knobDiameter = 18;

}  // namespace

Slider::Slider(double lower, double upper, double step, int width, QWidget* parent)
    : QWidget(parent), m_lower(lower), m_upper(upper), m_step(step), m_value(lower) {
    setFixedSize(width, 24);
    setFocusPolicy(Qt::StrongFocus);
    FocusRing::setDrawsOwnRing(this);
    setCursor(Qt::PointingHandCursor);
}

QSize Slider::sizeHint() const { return size(); }

QRectF Slider::track() const {
    // Shortened by half a knob at both ends, so the knob's centre can reach either end while the
    // knob stays inside the widget. A 200 px slider has its line from 9 to 191.
    return QRectF(knobDiameter / 2, height() / 2.0 - 2, width() - knobDiameter, 4);
}

double Slider::valueAt(qreal x) const {
    const QRectF line = track();
    const double fraction = std::clamp((x - line.left()) / line.width(), 0.0, 1.0);
    double value = m_lower + fraction * (m_upper - m_lower);
    // Steps count from m_lower, not from zero. With a range of 0.5 to 2 and steps of 0.25, a raw
    // 1.33 is 3.32 steps up, rounds to 3 and gives 1.25.
    if (m_step > 0) value = m_lower + std::round((value - m_lower) / m_step) * m_step;
    // Needed again because rounding can pass the end when the range is no whole number of steps:
    // from 0 to 10 in steps of 4, the far right rounds to 12 and is brought back to 10.
    return std::clamp(value, m_lower, m_upper);
}

// The program's path; it emits nothing. The value is held to the range but not to the steps, so a
// stored value between two steps is shown where it is.
void Slider::setShownValue(double value) {
    value = std::clamp(value, m_lower, m_upper);
    if (m_dragging) {
        // The knob stays under the pointer; the stored value shows once it is let go.
        m_pending = value;
        return;
    }
    if (value == m_value) return;
    m_value = value;
    update();
}

// The user's path, for dragging and arrow keys. Pointer moves that round to the same step end at
// the comparison, so listeners hear only real changes; the small tolerance absorbs floating point
// noise.
void Slider::move(double value) {
    value = std::clamp(value, m_lower, m_upper);
    if (std::fabs(value - m_value) < 1e-9) return;
    m_value = value;
    update();
    emit moved(value);
}

void Slider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) painter.setOpacity(0.45);
    const QRectF line = track();
    painter.setPen(Qt::NoPen);
    painter.setBrush(isDark() ? withAlpha(Qt::white, 0.14) : withAlpha(Theme::ink(), 0.1));
    painter.drawRoundedRect(line, 2, 2);
    const double fraction = (m_value - m_lower) / (m_upper - m_lower);
    const qreal x = line.left() + fraction * line.width();
    QRectF filled = line;
    filled.setRight(x);
    // The gradient is laid over the whole line and not over the filled part, so its colours stay
    // in place while the knob moves.
    painter.setBrush(Theme::accentGradient(line));
    painter.drawRoundedRect(filled, 2, 2);
    const QRectF knob(x - knobDiameter / 2, height() / 2.0 - knobDiameter / 2, knobDiameter, knobDiameter);
    ShadowCache::paint(painter, ShadowSpec{knob, knobDiameter / 2, isDark() ? withAlpha(Qt::black, 0.45) : withAlpha(Theme::ink(), 0.22),
                                           3, QPointF(0, 1)});
    painter.setPen(QPen(hairline(), 0.6));
    painter.setBrush(isDark() ? QColor(236, 232, 244) : QColor(Qt::white));
    painter.drawEllipse(knob.adjusted(0.3, 0.3, -0.3, -0.3));
    if (showsFocusRing(this)) paintFocusRing(painter, knob.adjusted(-3, -3, 3, 3), knobDiameter / 2 + 3);
}

void Slider::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    // Set before the move, so if a listener answers moved() with setShownValue(), that value waits
    // in m_pending and does not pull the knob from under the pointer.
    m_dragging = true;
    move(valueAt(event->position().x()));
}

void Slider::mouseMoveEvent(QMouseEvent* event) {
    if (m_dragging) move(valueAt(event->position().x()));
}

void Slider::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_dragging) return;
    // Must be cleared before setShownValue(), which would otherwise put the value back into
    // m_pending. The exchange empties m_pending, so an old value cannot turn up after the next
    // drag.
    m_dragging = false;
    if (const auto pending = std::exchange(m_pending, std::nullopt)) setShownValue(*pending);
}

void Slider::keyPressEvent(QKeyEvent* event) {
    // A slider without steps still needs a distance for the arrow keys. The step is added to the
    // present value, and move() keeps the result in range.
    const double step = m_step > 0 ? m_step : 0.05;
    if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Down) move(m_value - step);
    else if (event->key() == Qt::Key_Right || event->key() == Qt::Key_Up) move(m_value + step);
    else QWidget::keyPressEvent(event);
}

// NumberField -------------------------------------------------------------------------------------

NumberField::NumberField(int width, QWidget* parent) : QWidget(parent) {
    setFixedSize(width, SegmentedControl::height);
    m_editor = new QLineEdit(this);
    m_editor->setFrame(false);
    m_editor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_editor->setFont(controlFont(QFont::Medium));
    // Set once, without a layout, because the field's size is fixed.
    m_editor->setGeometry(rect().adjusted(8, 1, -9, -1));
    m_editor->installEventFilter(this);
    // Giving the field the focus gives it to the editor. That is why the editor and not the field
    // is marked as drawing its own ring and watched by the event filter.
    setFocusProxy(m_editor);
    FocusRing::setDrawsOwnRing(m_editor);
    applyColours();
    connect(&ThemeCenter::shared(), &ThemeCenter::coloursChanged, this, &NumberField::applyColours);
    // editingFinished comes with Return or when the editor loses the focus. The text is passed on
    // as typed; reading it as a number is left to the listener.
    connect(m_editor, &QLineEdit::editingFinished, this, [this] { emit committed(m_editor->text()); });
}

// The editor loses its focus while the widgets are torn down, which is no commit: by then the
// field is half gone, and so may be whoever listens to it.
NumberField::~NumberField() { disconnect(m_editor, nullptr, this, nullptr); }

QSize NumberField::sizeHint() const { return size(); }

void NumberField::setShownText(const QString& text) {
    // Text the user has begun to change is not overwritten while the editor has the focus.
    // isModified() tells typing from text set by the program.
    if (m_editor->hasFocus() && m_editor->isModified()) return;
    // Setting equal text again would move the cursor and drop the selection, so it is skipped.
    if (m_editor->text() != text) m_editor->setText(text);
    m_editor->setModified(false);
}

bool NumberField::eventFilter(QObject* watched, QEvent* event) {
    // The ring is painted by the field and not by the editor, so the field must repaint when the
    // editor gains or loses the focus. The event itself goes on to the editor.
    if (watched == m_editor && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) update();
    return QWidget::eventFilter(watched, event);
}

// The field's text follows the theme and light and dark like every label.
void NumberField::applyColours() {
    QPalette colours = m_editor->palette();
    // The editor paints no background of its own, so the rounded bed drawn in paintEvent() shows
    // through.
    colours.setColor(QPalette::Base, Qt::transparent);
    colours.setColor(QPalette::Text, Theme::primary());
    // Must follow the line above, which sets the text colour for every state, including disabled.
    colours.setColor(QPalette::Disabled, QPalette::Text, Theme::secondary());
    colours.setColor(QPalette::Highlight, withAlpha(Theme::accent(), 0.35));
    colours.setColor(QPalette::HighlightedText, Theme::primary());
    m_editor->setPalette(colours);
}

void NumberField::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) painter.setOpacity(0.5);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(hairline(), 1));
    painter.setBrush(isDark() ? withAlpha(Qt::black, 0.18) : QColor(Qt::white));
    painter.drawRoundedRect(box, 7, 7);
    // Asks only whether the editor has the focus, so a field being typed in is ringed after a
    // click as well as after Tab.
    if (m_editor->hasFocus()) paintFocusRing(painter, QRectF(rect()), 7);
}

}  // namespace quarrix
