/*
 * Paints the activity pill and its expanded card by hand and turns clicks on them into calls on
 * the application state. NotchModel supplies the phase, the target size and whether the pointer
 * hovers; a change there starts the size and opacity animations, and each size step refits the
 * window, its mask and its input region before a repaint. Painting and hit testing take their
 * geometry from the same rect methods, so what is drawn and what is clicked agree while the shape
 * moves. The buttons are not widgets: their list is rebuilt from the current state whenever they
 * are painted, hovered or pressed.
 */
#include "menubar/notch_view.h"

#include "look/fonts.h"
#include "look/icon_chip.h"
#include "look/icons.h"
#include "look/motion.h"
#include "look/surface.h"
#include "look/theme.h"
#include "look/tool_colors.h"
#include "menubar/notch_texts.h"
#include "menubar/status_item_look.h"
#include "platform/desktop/native_window.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QWindow>

namespace quarrix {

namespace {

// Taken off the expanded width as a whole: the details area ends 12 inside the body on each side
// once the card is fully grown.
constexpr qreal detailsInset = 24;
constexpr qreal buttonSize = 30;
constexpr qreal buttonSpacing = 8;

// OutBack runs past its target before settling, so the body can briefly be larger than the model's
// size. Window, mask and input region therefore follow the animated value, not the target.
Animation spring() { return Animation{420, QEasingCurve::OutBack}; }

// The shape is this much wider than the body on each side, so windowSize and shapeRect must both
// add it twice. It switches at once with the details flag and is not animated.
qreal topRadius(bool details) { return details ? 14 : 8; }
qreal bottomRadius(bool details) { return details ? 26 : 12; }

// How far the expanded card's shadow reaches past its shape: 12 to each side and 20 below (see
// paintEvent), and a little more for antialiasing.
constexpr qreal shadowSide = 14;
constexpr qreal shadowBelow = 22;

// Shortens the text with an ellipsis, measured in the font it is drawn with. The painter's font
// and pen stay changed afterwards, so callers set their own for whatever follows.
void drawText(QPainter& painter, const QRectF& box, const QString& text, const QFont& font, const QColor& color,
              Qt::Alignment alignment) {
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(box, int(alignment) | Qt::TextSingleLine,
                     QFontMetricsF(font).elidedText(text, Qt::ElideRight, box.width()));
}

}  // namespace

void paintProgressRing(QPainter& painter, const QRectF& box, double progress, bool paused) {
    painter.save();
    const qreal line = 2.5;
    // A stroke is centred on its path, so the ring is inset by half the line: a box of 15 gives a
    // path 12.5 across whose outer edge just touches the box.
    const QRectF ring = box.adjusted(line / 2, line / 2, -line / 2, -line / 2);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(withAlpha(Qt::white, 0.18), line, Qt::SolidLine, Qt::FlatCap));
    painter.drawEllipse(ring);
    // Keeps a visible dot at the very start: 0.03 of a turn is an arc of about 11 degrees.
    const double shown = std::max(progress, 0.03);
    const QBrush brush = paused ? QBrush(Theme::statusOrange()) : QBrush(Theme::accentGradient(box));
    painter.setPen(QPen(brush, line, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock. So 90
    // * 16 is the top and the minus sign makes the arc run clockwise: progress 0.25 gives -1440, a
    // quarter turn.
    painter.drawArc(ring, 90 * 16, -int(std::lround(shown * 360 * 16)));
    painter.restore();
}

// Model and state are kept by reference and must outlive the view. The closing modelChanged and
// finishAnimations put a new view straight into the model's present look.
NotchView::NotchView(NotchModel& model, AppState& state, std::function<void()> openWindow, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                          Qt::X11BypassWindowManagerHint),
      m_model(model), m_state(state), m_openWindow(std::move(openWindow)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    // The window does not accept focus, and Qt shows tooltips only in active windows unless this
    // is set.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    // Without tracking, move events arrive only while a mouse button is held, and the hover
    // highlight would not follow the pointer.
    setMouseTracking(true);
    setWindowTitle(QStringLiteral("Quarrix activity"));
    m_size.setStartValue(model.shapeSize());
    m_size.setEndValue(model.shapeSize());
    m_opacity.setStartValue(0.0);
    m_opacity.setEndValue(0.0);
    connect(&m_size, &QVariantAnimation::valueChanged, this, [this] {
        // The window is resized first because shapeRect centres the shape in the window's current
        // width; a mask or input region computed before that would be off to one side.
        fitWindow();
        updateMask();
        updateInputRegion();
        update();
    });
    connect(&m_opacity, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    connect(&model, &NotchModel::changed, this, &NotchView::modelChanged);
    // Progress arrives many times a second; the pill only shows whole percents.
    connect(&state, &AppState::progressChanged, this, [this](double progress) {
        const int percent = wholePercent(progress);
        // The stored percent starts at -1, so the first report gets through. The ring and the
        // card's bar advance in these same whole steps.
        if (percent == m_shownPercent) return;
        m_shownPercent = percent;
        update();
    });
    connect(&state, &AppState::isPausedChanged, this, qOverload<>(&QWidget::update));
    connect(&state, &AppState::currentChanged, this, qOverload<>(&QWidget::update));
    connect(&state, &AppState::queueChanged, this, qOverload<>(&QWidget::update));
    connect(&state, &AppState::currentDoneChanged, this, [this] {
        if (showDetails()) update();
    });
    modelChanged();
    finishAnimations();
}

// Refits at once instead of waiting for the first animation step: showDetails may just have
// flipped, and with it the corner radii and the room for the shadow.
void NotchView::modelChanged() {
    Motion::animate(m_size, m_model.shapeSize(), Motion::gentle(spring()));
    Motion::animate(m_opacity, m_model.phase().isHidden() ? 0.0 : 1.0, Motion::gentle(Animation::easeOut(250)));
    // A closed card has no buttons. An index left over would light one up at the next opening,
    // before the pointer reached it.
    if (!showDetails()) m_hoveredButton = -1;
    fitWindow();
    updateMask();
    updateInputRegion();
    update();
}

// Drives a running animation to its end and stops it, then applies the model's targets without a
// new animation, so the geometry computed below comes from settled values.
void NotchView::finishAnimations() {
    for (QVariantAnimation* animation : {&m_size, &m_opacity}) {
        if (animation->state() == QAbstractAnimation::Running) animation->setCurrentTime(animation->duration());
        animation->stop();
    }
    Motion::animate(m_size, m_model.shapeSize(), std::nullopt);
    Motion::animate(m_opacity, m_model.phase().isHidden() ? 0.0 : 1.0, std::nullopt);
    fitWindow();
    updateMask();
    updateInputRegion();
    update();
}

void NotchView::setTopCentre(const QPointF& topCentre) {
    m_topCentre = topCentre;
    fitWindow();
}

// A 360 by 150 card with a compositor gives 360 + 2 * 14 + 2 * 14 = 416 wide and 150 + 22 = 172
// high. A compact shape adds only its two top radii of 8. Rounding up keeps a fractional edge from
// being cut.
QSize NotchView::windowSize(const QSizeF& shape, bool details, bool translucent) {
    const bool shadow = details && translucent;
    const qreal width = shape.width() + 2 * topRadius(details) + (shadow ? 2 * shadowSide : 0);
    const qreal height = shape.height() + (shadow ? shadowBelow : 0);
    return {int(std::ceil(width)), int(std::ceil(height))};
}

void NotchView::fitWindow() {
    const QSize size = windowSize(m_size.currentValue().toSizeF(), showDetails(),
                                  SurfaceEnvironment::of(this).translucencyAvailable);
    // Until it is placed, the window grows and shrinks about its own middle.
    const QPointF anchor = m_topCentre.value_or(QPointF(x() + width() / 2.0, y()));
    const QRect frame(int(std::lround(anchor.x() - size.width() / 2.0)), int(std::lround(anchor.y())), size.width(),
                      size.height());
    // Runs on each step of the size animation, so a step that rounds to the same frame costs no
    // window move.
    if (frame != geometry()) setGeometry(frame);
}

bool NotchView::showDetails() const { return m_model.hovering() && !m_model.phase().isHidden(); }

// The body plus a top radius on each side, flush with the window's top. Centring it leaves the
// shadow's margin equal left and right.
QRectF NotchView::shapeRect() const {
    const QSizeF body = m_size.currentValue().toSizeF();
    const qreal t = topRadius(showDetails());
    const qreal width = body.width() + 2 * t;
    return {(this->width() - width) / 2, 0, width, body.height()};
}

// Serves as both mask and input region. The points are rounded to whole pixels, so small animation
// steps can yield an equal region, which updateInputRegion then does not send again.
QRegion NotchView::shapeRegion() const {
    return QRegion(notchShapePath(shapeRect(), topRadius(showDetails()), bottomRadius(showDetails()))
                       .toFillPolygon()
                       .toPolygon());
}

void NotchView::updateMask() {
    // With a compositor the transparent corners show the desktop; without one they would be
    // black, so the window is cut to the shape (and its shadow is given up).
    if (SurfaceEnvironment::of(this).translucencyAvailable) {
        if (!mask().isEmpty()) clearMask();
        return;
    }
    setMask(shapeRegion());
}

void NotchView::setAcceptsMouse(bool accepts) {
    if (accepts == m_acceptsMouse) return;
    m_acceptsMouse = accepts;
    updateInputRegion();
}

QRegion NotchView::inputRegion() const { return m_acceptsMouse ? shapeRegion() : QRegion(); }

void NotchView::updateInputRegion() {
    // The window system keeps the region as set while the window grows with the card, so it
    // follows every step of the shape. Toggling Qt's transparent-for-input flag instead leaves
    // a shown X11 window with the input area it had when the flag went off (the compact
    // pill's, or none), and the card's buttons never get the click. Only a change is sent: every
    // step of the size animation calls this, and a pill that takes no clicks changes nothing.
    QWindow* window = windowHandle();
    // Before the native window exists there is nothing to set; showEvent calls again once it does.
    if (!window || !window->handle()) return;
    const QRegion region = inputRegion();
    // An unset optional differs from an empty region. After a reset the region is therefore sent
    // even when it is empty, which is what lets clicks pass through a new window.
    if (m_appliedInputRegion == region) return;
    m_appliedInputRegion = region;
    NativeWindow::setInputRegion(window, region);
}

void NotchView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The window exists on the display now; a window made anew has the default region (all of
    // it), so the region is sent again.
    m_appliedInputRegion.reset();
    updateInputRegion();
}

// The width comes from the final expanded size and not the animated one, so text and buttons keep
// their place about the centre while the card grows. Only the height follows the animation, and it
// stops at zero while the shape is no taller than the notch.
QRectF NotchView::detailsRect() const {
    const QRectF shape = shapeRect();
    const qreal top = m_model.notchHeight();
    const qreal width = m_model.expandedSize().width() - detailsInset;
    return {(this->width() - width) / 2, top, width, std::max<qreal>(0, shape.height() - top)};
}

// The order is the layout order, left to right. Each action reads model and state when it runs,
// not when the list was built.
std::vector<NotchView::Button> NotchView::buttons() const {
    std::vector<Button> list;
    if (!m_model.phase().isDone()) {
        const bool paused = m_state.isPaused();
        list.push_back({paused ? "play.fill" : "pause.fill", paused ? QStringLiteral("Resume") : QStringLiteral("Pause"),
                        [this] { m_state.togglePause(); }});
        list.push_back({"stop.fill", QStringLiteral("Stop"), [this] { m_state.stop(); }});
    } else if (m_model.finished() && !m_model.finished()->outputs.empty()) {
        list.push_back({"folder.fill", QStringLiteral("Show in Files"), [this] {
                            // Checked again because the finished record may have gone between
                            // building the list and running the action.
                            if (m_model.finished()) m_state.reveal(NotchTexts::revealedOutputs(*m_model.finished()));
                        }});
    }
    list.push_back({"macwindow", QStringLiteral("Open Quarrix"), [this] { m_openWindow(); }});
    return list;
}

std::vector<QRectF> NotchView::buttonRects() const {
    std::vector<QRectF> rects;
    if (!showDetails()) return rects;
    const QRectF details = detailsRect().adjusted(14, 10, -14, -14);
    const auto list = buttons();
    qreal right = details.right();
    const qreal centreY = details.top() + 18;
    // Laid out from the right edge so that the last button stays put whatever the count: with
    // three buttons the left edges are 30, 68 and 106 in from the right. Inserting at the front
    // keeps the rects in buttons() order, on which hit testing and painting rely.
    for (std::size_t index = list.size(); index-- > 0;) {
        rects.insert(rects.begin(), QRectF(right - buttonSize, centreY - buttonSize / 2, buttonSize, buttonSize));
        right -= buttonSize + buttonSpacing;
    }
    return rects;
}

// Lies between the chip (36, plus a gap of 12, if there is a tool) and the first button. It is
// also a click target: mousePressEvent opens the window from it.
QRectF NotchView::titleRect() const {
    const QRectF details = detailsRect().adjusted(14, 10, -14, -14);
    const auto rects = buttonRects();
    const qreal left = details.left() + (NotchTexts::tool(m_model, m_state) ? 36 + 12 : 0);
    const qreal right = rects.empty() ? details.right() : rects.front().left() - 8;
    return {left, details.top(), std::max<qreal>(0, right - left), 36};
}

void NotchView::paintEvent(QPaintEvent*) {
    const qreal opacity = m_opacity.currentValue().toDouble();
    if (opacity <= 0.001) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity);
    const bool details = showDetails();
    const QRectF shape = shapeRect();
    const QPainterPath outline = notchShapePath(shape, topRadius(details), bottomRadius(details));
    if (details && SurfaceEnvironment::of(this).translucencyAvailable) {
        // A soft drop shadow under the expanded card.
        for (int step = 6; step >= 1; --step) {
            painter.setPen(Qt::NoPen);
            // Six layers of 4.5 percent black pile up, so the shadow is darkest near the card and
            // fades outwards. The first, step 6, reaches 12 to each side and 20 below; a wider one
            // needs larger shadowSide and shadowBelow, or the window would cut it off.
            painter.setBrush(withAlpha(Qt::black, 0.45 / 10));
            painter.drawPath(outline.translated(0, 8).united(
                notchShapePath(shape.adjusted(-step * 2, 0, step * 2, step * 2 + 8), 0, bottomRadius(true) + step)));
        }
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawPath(outline);
    painter.setPen(QPen(withAlpha(Qt::white, 0.08), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline);

    // While the shape is still growing, the contents are larger than it; the clip keeps them from
    // showing outside.
    painter.setClipPath(outline);
    const qreal wingsWidth = m_model.notchWidth() + 2 * NotchModel::wing;
    paintWings(painter, QRectF((width() - wingsWidth) / 2, 0, wingsWidth, std::min(shape.height(), m_model.notchHeight())));
    if (details) paintDetails(painter, detailsRect());
}

// Each wing keeps 10 free at its outer edge. The left is filled from the outside in, symbol then
// badge, and the right from the outside in, percentage then ring; the middle, as wide as the
// notch, stays empty.
void NotchView::paintWings(QPainter& painter, const QRectF& wings) {
    const bool done = m_model.phase().isDone();
    const auto tool = NotchTexts::tool(m_model, m_state);
    const auto tone = NotchTexts::doneTone(m_model.finished());
    const QColor doneColor = NotchTexts::toneColor(tone);
    const qreal wing = NotchModel::wing;
    const QRectF left(wings.left() + 10, wings.top(), wing - 10, wings.height());
    const QRectF right(wings.right() - wing, wings.top(), wing - 10, wings.height());

    qreal x = left.left();
    if (tool) {
        Icons::paint(painter, QRectF(x, left.center().y() - 8, 16, 16), symbol(*tool), done ? doneColor : toolColor(*tool),
                     15);
        x += 16 + 6;
    }
    const QString badge = NotchTexts::waitingBadge(m_model, m_state);
    if (!badge.isEmpty())
        drawText(painter, QRectF(x, left.top(), left.right() - x, left.height()), badge,
                 Fonts::rounded(11, QFont::DemiBold), withAlpha(Qt::white, 0.6), Qt::AlignLeft | Qt::AlignVCenter);

    if (done) {
        Icons::paint(painter, QRectF(right.right() - 20, right.center().y() - 10, 20, 20),
                     NotchTexts::doneSymbol(m_model.finished()), doneColor, 18);
        return;
    }
    const QString percent = QStringLiteral("%1%").arg(wholePercent(m_state.progress()));
    const QFont font = Fonts::rounded(11, QFont::DemiBold);
    // Space for the widest value is reserved, so the ring does not shift as 9% becomes 10% or 99%
    // becomes 100%.
    const qreal textWidth = QFontMetricsF(font).horizontalAdvance(QStringLiteral("100%"));
    const QRectF text(right.right() - textWidth, right.top(), textWidth, right.height());
    drawText(painter, text, percent, font, Qt::white, Qt::AlignRight | Qt::AlignVCenter);
    paintProgressRing(painter, QRectF(text.left() - 5 - 15, right.center().y() - 7.5, 15, 15), m_state.progress(),
                      m_state.isPaused());
}

void NotchView::paintDetails(QPainter& painter, const QRectF& area) {
    const QRectF details = area.adjusted(14, 10, -14, -14);
    // The chip row of 36, a gap of 12 and the bar of 5 need 53; with less, the bar would run into
    // the text.
    if (details.height() < 36 + 12 + 5) return;  // still growing
    const bool done = m_model.phase().isDone();
    const auto tool = NotchTexts::tool(m_model, m_state);
    if (tool)
        paintIconChip(painter, QRectF(details.left(), details.top(), 36, 36), symbol(*tool), toolColor(*tool),
                      ColorScheme::Dark);
    const QRectF title = titleRect();
    drawText(painter, QRectF(title.left(), title.top() + 1, title.width(), 18), NotchTexts::titleLine(m_model, m_state),
             Fonts::rounded(14, QFont::DemiBold), Qt::white, Qt::AlignLeft | Qt::AlignVCenter);
    drawText(painter, QRectF(title.left(), title.top() + 20, title.width(), 15),
             NotchTexts::subtitleLine(m_model, m_state), Fonts::rounded(11.5), withAlpha(Qt::white, 0.6),
             Qt::AlignLeft | Qt::AlignVCenter);

    const auto list = buttons();
    const auto rects = buttonRects();
    // The rects come from the same buttons() list, so one index serves both. A hovered index of -1
    // matches none.
    for (std::size_t index = 0; index < rects.size(); ++index) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(Qt::white, int(index) == m_hoveredButton ? 0.24 : 0.13));
        painter.drawEllipse(rects[index]);
        Icons::paint(painter, rects[index], list[index].symbol, Qt::white, 14);
    }

    const QRectF track(details.left(), details.bottom() - 5, details.width(), 5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(Qt::white, 0.14));
    painter.drawRoundedRect(track, 2.5, 2.5);
    QRectF bar = track;
    QBrush style;
    if (done) {
        style = NotchTexts::toneColor(NotchTexts::doneTone(m_model.finished()));
    } else {
        // The minimum of 6 exceeds twice the corner radius, so a bar at zero still has round ends.
        // On a track of 300, progress 0.01 would be 3 and is drawn as 6.
        bar.setWidth(std::max(track.width() * std::clamp(m_state.progress(), 0.0, 1.0), 6.0));
        // The gradient spans the whole track, so a growing bar uncovers more of it instead of
        // stretching its colours.
        style = m_state.isPaused() ? QBrush(Theme::statusOrange()) : QBrush(Theme::accentGradient(track));
    }
    painter.setBrush(style);
    painter.drawRoundedRect(bar, 2.5, 2.5);
}

// Gives -1 between the buttons and also while the card is closed, when buttonRects is empty.
int NotchView::buttonAt(const QPointF& point) const {
    const auto rects = buttonRects();
    for (std::size_t index = 0; index < rects.size(); ++index)
        if (rects[index].contains(point)) return int(index);
    return -1;
}

void NotchView::mouseMoveEvent(QMouseEvent* event) {
    const int hovered = buttonAt(event->position());
    if (hovered != m_hoveredButton) {
        m_hoveredButton = hovered;
        update();
    }
}

void NotchView::leaveEvent(QEvent*) {
    m_hoveredButton = -1;
    update();
}

void NotchView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !showDetails()) return;
    const int index = buttonAt(event->position());
    if (index >= 0) {
        // Copies the action out first, since the list it comes from is a temporary.
        if (auto action = buttons()[std::size_t(index)].action) action();
        return;
    }
    if (titleRect().contains(event->position())) m_openWindow();
}

bool NotchView::event(QEvent* event) {
    // A new native window id means the region sent earlier belonged to the old window, so it is
    // forgotten and sent anew. The event still goes on to QWidget.
    if (event->type() == QEvent::WinIdChange) {
        m_appliedInputRegion.reset();
        updateInputRegion();
    }
    // The buttons are only painted, so the help text is looked up by position here; the event ends
    // here and QWidget's own tooltip handling is not used.
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int index = buttonAt(help->pos());
        if (index >= 0) QToolTip::showText(help->globalPos(), buttons()[std::size_t(index)].help, this);
        else QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

}  // namespace quarrix
