/*
 * Draws the tray panel's rows, tiles, cards and round buttons, and passes clicks and drops on to
 * callbacks or the application state. Shared helpers paint the chip with its two lines of text, so
 * rows differ mainly in their insets and in what sits at the right. PanelCard adds the card
 * surface and hover tint for tiles and recent rows, while the running card and waiting rows build
 * on SurfaceWidget and place CircleButton children by hand. The running card listens to AppState
 * and reads it again at each paint, so signals only have to ask for a repaint or a new button
 * layout.
 */
#include "menubar/panel_widgets.h"

#include "window/running_card_model.h"

#include "look/fonts.h"
#include "look/icon_chip.h"
#include "look/icons.h"
#include "look/motion.h"
#include "look/theme.h"
#include "look/theme_picker.h"
#include "look/tool_colors.h"
#include "menubar/panel_search.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>

namespace quarrix {

namespace {

// Shortens the text itself, since QPainter would clip it without an ellipsis. Callers choose where
// the cut falls: in the middle where both ends of a line matter, nowhere for the percentage.
void drawLine(QPainter& painter, const QRectF& box, const QString& text, const QFont& font, const QColor& color,
              Qt::TextElideMode elide = Qt::ElideRight, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter) {
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(box, int(alignment) | Qt::TextSingleLine, QFontMetricsF(font).elidedText(text, elide, box.width()));
}

// A chip at the left, a title and a secondary line beside it.
void paintTitledRow(QPainter& painter, const QRectF& box, std::string_view symbolName, const QColor& color,
                    qreal chipSize, const QString& title, const QString& detail, Qt::TextElideMode detailElide) {
    const QRectF chip(box.left(), box.center().y() - chipSize / 2, chipSize, chipSize);
    paintIconChip(painter, chip, symbolName, color, Theme::scheme());
    const QRectF text(chip.right() + 10, box.top(), box.width() - chipSize - 10, box.height());
    drawLine(painter, QRectF(text.left(), text.center().y() - 17, text.width(), 17), title,
             Fonts::rounded(13, QFont::DemiBold), Theme::primary());
    drawLine(painter, QRectF(text.left(), text.center().y() + 1, text.width(), 15), detail, Fonts::system(11),
             Theme::secondary(), detailElide);
}

}  // namespace

// Takes no focus, so a click on a card leaves the keyboard focus where it was.
PanelCard::PanelCard(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

// Only describes the shadow: a widget's painting is clipped to its own rect, so paintCard could
// not draw it outside.
std::vector<ShadowSpec> PanelCard::castShadows() const {
    return {surfaceShadow(SurfaceLevel::Card, QRectF(rect()), Theme::cardRadius)};
}

// Paints background and hover tint only. Subclasses call it first and draw their contents on top;
// called later, it would cover them.
void PanelCard::paintCard(QPainter& painter, qreal radius) const {
    // Inset by half a pixel so that a line one pixel wide along the edge stays wholly inside the
    // widget.
    paintSurfaceBody(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), SurfaceLevel::Card, radius, Border::Solid,
                     SurfaceEnvironment::of(this));
    if (m_hovered) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(Theme::accent(), 0.06));
        painter.drawRoundedRect(QRectF(rect()), radius, radius);
    }
}

void PanelCard::enterEvent(QEnterEvent*) {
    m_hovered = true;
    update();
}

void PanelCard::leaveEvent(QEvent*) {
    m_hovered = false;
    update();
}

// Takes no focus, so clicking a row does not pull the keyboard away from whatever has it.
ToolRow::ToolRow(Tool tool, QWidget* parent) : QAbstractButton(parent), m_tool(tool) {
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setToolTip(QString::fromUtf8(title(tool)));
}

void ToolRow::setHighlighted(bool highlighted) {
    if (m_highlighted == highlighted) return;
    m_highlighted = highlighted;
    update();
}

// Entering only reports the pointer and does not change the highlight. The owner answers through
// setHighlighted, which lets pointer and arrow keys move one shared highlight instead of showing
// two.
void ToolRow::enterEvent(QEnterEvent*) { emit hovered(); }

void ToolRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_highlighted) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(Theme::accent(), 0.14));
        painter.drawRoundedRect(QRectF(rect()), Theme::smallRadius, Theme::smallRadius);
    }
    const QRectF inner = QRectF(rect()).adjusted(10, 7, -10, -7);
    // The return symbol takes 16 plus a gap of 4. The text is narrowed only while the symbol is
    // shown, so a long subtitle may be cut sooner on the highlighted row.
    const qreal returnWidth = m_highlighted ? 20 : 0;
    paintTitledRow(painter, inner.adjusted(0, 0, -returnWidth, 0), symbol(m_tool), toolColor(m_tool), 28,
                   QString::fromUtf8(title(m_tool)), QString::fromUtf8(subtitle(m_tool)), Qt::ElideRight);
    if (m_highlighted)
        Icons::paint(painter, QRectF(inner.right() - 16, inner.center().y() - 8, 16, 16), "return", Theme::secondary(), 13);
}

// Click and drop share one callback: a click passes no list, a drop passes the files. The callback
// must be set, as it is called without a check.
QuickActionTile::QuickActionTile(Tool tool, std::function<void(std::optional<Paths>)> run, QWidget* parent)
    : PanelCard(parent), m_tool(tool), m_run(std::move(run)) {
    setAcceptDrops(true);
    setToolTip(QStringLiteral("%1: %2").arg(QString::fromUtf8(title(tool)), QString::fromUtf8(subtitle(tool))));
    setAccessibleName(PanelTexts::tileLabel(tool));
    setMinimumHeight(88);
    connect(this, &QAbstractButton::clicked, this, [this] { m_run(std::nullopt); });
}

bool QuickActionTile::dropUrls(const QList<QUrl>& urls) {
    // A drop is not followed by a leave event, so the highlight is cleared here, and before the
    // files are looked at, so a refused drop clears it too.
    setTargeted(false);
    Paths files = PanelTexts::droppedFiles(urls);
    if (files.empty()) return false;
    m_run(std::move(files));
    return true;
}

// Emits only on a real change, so listeners get true and false in turn and never the same value
// twice running.
void QuickActionTile::setTargeted(bool targeted) {
    if (m_targeted == targeted) return;
    m_targeted = targeted;
    emit dragActiveChanged(targeted);
    update();
}

void QuickActionTile::dragEnterEvent(QDragEnterEvent* event) {
    // Looks only for the presence of URLs. Whether there are local files among them is settled at
    // the drop, where droppedFiles filters them and an empty result refuses the drop.
    if (!event->mimeData()->hasUrls()) return;
    setTargeted(true);
    // Always a copy, as in the main window: a file manager offered a move would delete the
    // originals once the drop is taken.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void QuickActionTile::dragMoveEvent(QDragMoveEvent* event) {
    // m_targeted remembers what dragEnterEvent decided, so the data need not be examined again at
    // each move.
    if (!m_targeted) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void QuickActionTile::dragLeaveEvent(QDragLeaveEvent*) { setTargeted(false); }

void QuickActionTile::dropEvent(QDropEvent* event) {
    if (!dropUrls(event->mimeData()->urls())) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void QuickActionTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal scale = Motion::hoverScale(m_hovered || m_targeted, 1.03);
    const QPointF centre = QRectF(rect()).center();
    // Moves the origin to the centre, scales and moves back, so that the tile grows evenly on all
    // sides and not away from its top left corner.
    painter.translate(centre);
    painter.scale(scale, scale);
    painter.translate(-centre);
    paintCard(painter);
    const QRectF box = QRectF(rect()).adjusted(6, 6, -6, -6);
    const QFont font = Fonts::rounded(11, QFont::DemiBold);
    // Two lines are reserved whatever the label's length, so chips stay level across tiles of
    // equal size when one label wraps and another does not.
    const qreal textHeight = QFontMetricsF(font).lineSpacing() * 2;
    const qreal total = 30 + 7 + textHeight;
    const qreal top = box.center().y() - total / 2;
    paintIconChip(painter, QRectF(box.center().x() - 15, top, 30, 30), symbol(m_tool), toolColor(m_tool), Theme::scheme());
    painter.setFont(font);
    painter.setPen(Theme::primary());
    // The 37 is the chip's 30 and the gap of 7 counted in total; the three must change together or
    // the block is no longer centred.
    painter.drawText(QRectF(box.left() + 6, top + 37, box.width() - 12, textHeight),
                     Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, PanelTexts::tileLabel(m_tool));
    if (m_targeted) {
        painter.setPen(QPen(Theme::accent(), 2));
        painter.setBrush(Qt::NoBrush);
        // A pen of 2 reaches 1 to either side of its path. The inset of 1 keeps the ring inside
        // the tile, and the smaller radius keeps its corners parallel to the card's.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), Theme::cardRadius - 1, Theme::cardRadius - 1);
    }
}

CircleButton::CircleButton(std::string symbol, const QString& help, QWidget* parent)
    : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    // Reachable with Tab but not focused by a click, unlike the rows and tiles, which take no
    // focus.
    setFocusPolicy(Qt::TabFocus);
    // placeButtons, buttonsWidth and WaitingRow::resizeEvent count on this size of 30 in their own
    // arithmetic.
    setFixedSize(30, 30);
    setSymbol(std::move(symbol), help);
}

// Symbol, tooltip and accessible name change together, so a pause button that turns into resume is
// also announced as such.
void CircleButton::setSymbol(std::string symbol, const QString& help) {
    m_symbol = std::move(symbol);
    setToolTip(help);
    setAccessibleName(help);
    update();
}

std::vector<ShadowSpec> CircleButton::castShadows() const {
    // The radius of 15 is half the fixed size, which makes the shadow's shape a circle.
    return {ShadowSpec{QRectF(rect()), 15, Theme::shadow(), 4, QPointF(0, 2)}};
}

void CircleButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half the line width of 0.8, so the outline is not cut off at the widget's edge.
    const QRectF circle = QRectF(rect()).adjusted(0.4, 0.4, -0.4, -0.4);
    painter.setPen(QPen(QBrush(Theme::edge(circle)), 0.8));
    painter.setBrush(isDown() ? Theme::accent().lighter(180) : Theme::chip());
    painter.drawEllipse(circle);
    Icons::paint(painter, QRectF(rect()), m_symbol, Theme::accentText(), 13);
}

// The state is kept by reference and must outlive the card. Signals that can change the buttons go
// to follow, the others only repaint. follow runs once at the end because it needs the buttons to
// exist.
PanelRunningCard::PanelRunningCard(AppState& state, QWidget* parent)
    : SurfaceWidget(SurfaceLevel::Card, Theme::cardRadius, Border::Solid, parent), m_state(state) {
    m_pause = new CircleButton("pause.fill", QStringLiteral("Pause"), this);
    m_stop = new CircleButton("stop.fill", QStringLiteral("Stop"), this);
    m_cancelAll = new CircleButton("xmark", QStringLiteral("Cancel All"), this);
    connect(m_pause, &QAbstractButton::clicked, this, [this] { m_state.togglePause(); });
    connect(m_stop, &QAbstractButton::clicked, this, [this] { m_state.stop(); });
    connect(m_cancelAll, &QAbstractButton::clicked, this, [this] { m_state.cancelAll(); });
    connect(&state, &AppState::queueChanged, this, &PanelRunningCard::follow);
    setMinimumHeight(84);
    connect(&state, &AppState::currentDoneChanged, this, qOverload<>(&QWidget::update));
    connect(&state, &AppState::progressChanged, this, qOverload<>(&QWidget::update));
    connect(&state, &AppState::statusChanged, this, qOverload<>(&QWidget::update));
    connect(&state, &AppState::isPausedChanged, this, &PanelRunningCard::follow);
    connect(&state, &AppState::currentChanged, this, &PanelRunningCard::follow);
    follow();
}

// Brings the buttons in line with the state. The layout comes after setVisible because
// placeButtons skips hidden buttons and closes the gap they leave.
void PanelRunningCard::follow() {
    const bool paused = m_state.isPaused();
    m_pause->setSymbol(paused ? "play.fill" : "pause.fill", paused ? QStringLiteral("Resume") : QStringLiteral("Pause"));
    const RunningCardModel model = RunningCardModel::make(RunningCardSnapshot::of(m_state));
    m_cancelAll->setVisible(model.showsCancelAll);
    // The help text is taken over only while the button shows; the next follow that shows it sets
    // it again.
    if (model.showsCancelAll) m_cancelAll->setToolTip(model.cancelAllHelp);
    placeButtons();
    update();
}

void PanelRunningCard::resizeEvent(QResizeEvent*) { placeButtons(); }

void PanelRunningCard::placeButtons() {
    int right = width() - 14;
    // Goes from right to left. At a width of 360 with all three shown, the left edges are 316, 278
    // and 240; without the first, stop moves to 316 and pause to 278.
    for (CircleButton* button : {m_cancelAll, m_stop, m_pause}) {
        // Asks isHidden and not isVisible: before the panel itself is shown no child is visible,
        // yet the buttons already need their places.
        if (button->isHidden()) continue;
        right -= 30;
        button->move(right, 14);
        right -= 8;
    }
}

// Two buttons and a gap make 30 + 8 + 30 = 68; the third adds 38, giving 106. It must match the
// sizes and gaps in placeButtons, since paintEvent keeps the text clear of the buttons by it.
int PanelRunningCard::buttonsWidth() const { return m_cancelAll->isHidden() ? 68 : 106; }

void PanelRunningCard::paintEvent(QPaintEvent* event) {
    SurfaceWidget::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto& job = m_state.current();
    const QRectF inner = QRectF(rect()).adjusted(14, 12, -14, -14);
    QString title = job ? QString::fromUtf8(quarrix::title(job->tool)) : QStringLiteral("Quarrix");
    if (m_state.isPaused()) title += QStringLiteral(" · Paused");
    // Joins the count, the job's input summary and the waiting text with dots, leaving out parts
    // that are missing. The line is cut in the middle, so the count in front and the waiting text
    // behind survive in a narrow panel.
    QString detail = QStringLiteral("%1 of %2").arg(m_state.currentDone()).arg(m_state.currentTotal());
    if (job) detail += QStringLiteral(" · ") + job->inputSummary();
    const RunningCardModel model = RunningCardModel::make(RunningCardSnapshot::of(m_state));
    if (!model.waitingText.isEmpty()) detail += QStringLiteral(" · ") + model.waitingText;
    paintTitledRow(painter, QRectF(inner.left(), inner.top(), inner.width() - buttonsWidth() - 8, 36),
                   job ? symbol(job->tool) : std::string_view("sparkles"),
                   job ? toolColor(job->tool) : Theme::accent(), 36, title, detail, Qt::ElideMiddle);
    // The bar, with the percentage at its end.
    const QFont font = Fonts::rounded(11, QFont::DemiBold);
    // Measured for the widest value, so the track keeps its length as the number gains digits.
    const qreal percentWidth = QFontMetricsF(font).horizontalAdvance(QStringLiteral("100%")) + 2;
    const QRectF track(inner.left(), inner.bottom() - 10, inner.width() - percentWidth - 10, 6);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::chip());
    painter.drawRoundedRect(track, 3, 3);
    QRectF bar = track;
    // The clamp keeps an out-of-range progress on the track. The minimum of 6 is twice the corner
    // radius, so the bar starts as a full round dot.
    bar.setWidth(std::max(track.width() * std::clamp(m_state.progress(), 0.0, 1.0), 6.0));
    painter.setBrush(m_state.isPaused() ? QBrush(Theme::statusOrange()) : QBrush(Theme::accentGradient(track)));
    painter.drawRoundedRect(bar, 3, 3);
    drawLine(painter, QRectF(inner.right() - percentWidth, track.center().y() - 8, percentWidth, 16),
             QStringLiteral("%1%").arg(int(std::lround(std::clamp(m_state.progress(), 0.0, 1.0) * 100))), font,
             Theme::secondary(), Qt::ElideNone, Qt::AlignRight | Qt::AlignVCenter);
}

WaitingRow::WaitingRow(AppState& state, const Job& job, QWidget* parent)
    : SurfaceWidget(SurfaceLevel::Card, Theme::cardRadius, Border::Solid, parent), m_job(job) {
    setMinimumHeight(48);
    auto* cancel = new CircleButton("xmark", QStringLiteral("Don’t run this job"), this);
    cancel->setAccessibleName(QStringLiteral("Cancel %1").arg(QString::fromUtf8(title(job.tool))));
    // The lambda holds the job's id and not its place in the queue, because places shift as other
    // jobs start or are cancelled. The state is captured by reference and must outlive the row.
    connect(cancel, &QAbstractButton::clicked, this, [&state, id = job.id] { state.cancelQueued(id); });
    m_cancel = cancel;
}

void WaitingRow::resizeEvent(QResizeEvent*) { m_cancel->move(width() - 10 - 30, (height() - 30) / 2); }

void WaitingRow::paintEvent(QPaintEvent* event) {
    SurfaceWidget::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The right inset of 50 is the cancel button's 30 with 10 on either side, matching the place
    // resizeEvent gives it.
    paintTitledRow(painter, QRectF(rect()).adjusted(10, 10, -50, -10), symbol(m_job.tool), toolColor(m_job.tool), 28,
                   QString::fromUtf8(title(m_job.tool)), m_job.inputSummary(), Qt::ElideMiddle);
}

// The card's texts are made once, here. A row shows its record as it was at construction, so a
// changed record or locale needs a new row.
RecentRow::RecentRow(const JobRecord& record, QWidget* parent)
    : PanelCard(parent), m_record(record), m_card(RecentCardModel::make(record, userLocale())) {
    setMinimumHeight(48);
    setToolTip(record.summary);
}

void RecentRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintCard(painter);
    // The right inset of 34 holds the mark: a gap of 8, the mark's 18 and 8 to the edge.
    const QRectF inner = QRectF(rect()).adjusted(10, 10, -34, -10);
    const QString detail = m_card.finished.isEmpty() ? m_card.summary : m_card.finished + QStringLiteral(" · ") + m_card.summary;
    paintTitledRow(painter, inner, symbol(m_record.tool), toolColor(m_record.tool), 28, m_card.headline, detail,
                   Qt::ElideRight);
    // Stopped is tested first, so a job that was stopped and also had failures shows the stop
    // mark. The colour below uses the same order and has to keep it.
    const char* mark = m_record.wasStopped    ? "stop.circle.fill"
                       : m_record.hadFailures ? "exclamationmark.circle.fill"
                                              : "checkmark.circle.fill";
    const QColor color = m_record.wasStopped    ? Theme::secondary()
                         : m_record.hadFailures ? Theme::statusOrange()
                                                : Theme::statusGreen();
    Icons::paint(painter, QRectF(inner.right() + 8, inner.center().y() - 9, 18, 18), mark, color, 16);
}

ThemeDot::ThemeDot(AppTheme theme, bool selected, QWidget* parent)
    : QAbstractButton(parent), m_theme(theme), m_selected(selected) {
    setFixedSize(24, 24);
    setCursor(Qt::PointingHandCursor);
    // The theme's numeric value serves as the index, so optionCases must list the themes in the
    // order of the enum; otherwise a dot would carry another theme's name.
    const QString name = QStringLiteral("%1 theme").arg(QString::fromUtf8(optionCases<AppTheme>()[std::size_t(theme)].title));
    setToolTip(name);
    setAccessibleName(name);
}

void ThemeDot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Palette own = quarrix::palette(m_theme);
    // The dot shows its own theme's colours and not those in use. A theme without a fixed
    // appearance is drawn in its light variant, so its dot looks the same in light and dark.
    const ColorScheme scheme = own.appearance.value_or(ColorScheme::Light);
    const QRectF dot = QRectF(rect()).adjusted(3, 3, -3, -3);
    QLinearGradient fill(dot.topLeft(), dot.bottomRight());
    fill.setColorAt(0, own.backdrop[0].resolve(scheme));
    fill.setColorAt(1, own.accent.resolve(scheme));
    painter.setPen(QPen(withAlpha(Theme::primaryIn(scheme), 0.18), 0.8));
    painter.setBrush(fill);
    painter.drawEllipse(dot.adjusted(0.4, 0.4, -0.4, -0.4));
    if (m_selected) {
        painter.setPen(QPen(Theme::accent(), 2));
        painter.setBrush(Qt::NoBrush);
        // The selection ring uses the accent of the theme in use. It covers the outer 2 pixels and
        // the dot begins at 3, which leaves a gap of 1 between them.
        painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
}

}  // namespace quarrix
