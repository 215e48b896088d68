/*
 * The card's widgets are built once, and refresh() then writes new values into them. Six signals
 * of the state lead to that one method, which takes a snapshot, makes a RunningCardModel from it
 * and hands the texts to the labels and buttons and the fraction to the track. Only the tool's
 * chip is ever replaced, when the tool differs from the one it was made for.
 */
#include "window/running_card.h"

#include "app/app_state.h"
#include "look/fonts.h"
#include "look/icon_chip.h"
#include "look/styled_button.h"
#include "look/theme.h"
#include "look/themed_label.h"
#include "window/window_widgets.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace quarrix {

namespace {

// Just under RunningCardModel::minimumBarWidth, which is 8, so the shortest filled part is still
// wider than high and keeps its round ends.
constexpr int barHeight = 7;

// Digits of one width, so the counts do not jitter as they change.
QFont progressFont() {
    QFont font = Fonts::rounded(11);
    font.setStyleHint(QFont::Monospace, QFont::PreferDefault);
    return font;
}

}  // namespace

ProgressTrack::ProgressTrack(QWidget* parent) : QWidget(parent) {
    setFixedHeight(barHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Painting depends on the fraction alone, so an equal one needs no repaint. The stored model is
// then left as it was, and its texts may be older than the card's.
void ProgressTrack::setModel(const RunningCardModel& model) {
    if (model.fraction == m_model.fraction) return;
    m_model = model;
    update();
}

void ProgressTrack::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal radius = height() / 2.0;
    QPainterPath track;
    track.addRoundedRect(QRectF(rect()), radius, radius);
    painter.fillPath(track, withAlpha(Theme::violet(), 0.15));
    // The filled part is at least 8 wide even at fraction 0, which is more than a very narrow
    // track has: at a width of 5 it is cut to 5.
    const QRectF filled(0, 0, std::min<qreal>(filledWidth(), width()), height());
    QPainterPath bar;
    bar.addRoundedRect(filled, radius, radius);
    // The gradient is made for the filled part, not for the whole track, so it follows the bar as
    // it grows.
    painter.fillPath(bar, Theme::accentGradient(filled));
}

RunningCard::RunningCard(AppState& state, QWidget* parent)
    : SurfaceWidget(SurfaceLevel::Card, Theme::cardRadius, Border::Solid, parent), m_state(state) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);

    // Kept as a member because refresh() later inserts the chip at its front.
    m_header = new QHBoxLayout;
    m_header->setSpacing(10);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    m_title = new ElidedLabel(Fonts::rounded(13.5, QFont::DemiBold), TextStyle::Primary, Qt::ElideRight);
    m_progress = new ThemedLabel(QString(), progressFont(), TextStyle::Secondary);
    texts->addWidget(m_title);
    texts->addWidget(m_progress);
    m_header->addLayout(texts, 1);
    m_waiting = new ThemedLabel(QString(), Fonts::roundedCallout(), TextStyle::AccentText);
    m_header->addWidget(m_waiting, 0, Qt::AlignVCenter);
    column->addLayout(m_header);

    m_track = new ProgressTrack;
    column->addWidget(m_track);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_pause = new StyledButton(QStringLiteral("Pause"), ButtonStyle::InkPill);
    m_pause->setToolTip(QStringLiteral("Ctrl+Alt+Super+Space, from any app"));
    connect(m_pause, &QAbstractButton::clicked, this, [this] { m_state.togglePause(); });
    buttons->addWidget(m_pause);
    auto* stop = new StyledButton(QStringLiteral("Stop"), ButtonStyle::SoftPill);
    connect(stop, &QAbstractButton::clicked, this, [this] { m_state.stop(); });
    buttons->addWidget(stop);
    m_cancelAll = new StyledButton(QStringLiteral("Cancel All"), ButtonStyle::SoftPill);
    connect(m_cancelAll, &QAbstractButton::clicked, this, [this] { m_state.cancelAll(); });
    buttons->addWidget(m_cancelAll);
    buttons->addStretch(1);
    column->addLayout(buttons);

    // One step of a job may raise several of these signals, and each runs a full refresh. That
    // stays cheap because the chip and the track skip work when their values are unchanged.
    const auto changed = [this] { refresh(); };
    connect(&state, &AppState::currentChanged, this, changed);
    connect(&state, &AppState::currentDoneChanged, this, changed);
    connect(&state, &AppState::currentTotalChanged, this, changed);
    connect(&state, &AppState::progressChanged, this, changed);
    connect(&state, &AppState::isPausedChanged, this, changed);
    connect(&state, &AppState::queueChanged, this, changed);
    refresh();
}

void RunningCard::refresh() {
    const RunningCardSnapshot snapshot = RunningCardSnapshot::of(m_state);
    m_model = RunningCardModel::make(snapshot);
    // m_chipTool starts empty and so equals no tool, which makes the first refresh create the
    // chip. Index 0 puts each new chip before the texts, where the deleted one was.
    if (m_chipTool != snapshot.tool) {
        delete m_chip;
        m_chip = IconChip::forTool(snapshot.tool, 30);
        m_header->insertWidget(0, m_chip, 0, Qt::AlignVCenter);
        m_chipTool = snapshot.tool;
    }
    m_title->setText(m_model.title);
    m_progress->setText(m_model.progressText);
    m_waiting->setText(m_model.waitingText);
    // A hidden label takes no room or spacing in the header, so the title gets the full width when
    // nothing waits.
    m_waiting->setVisible(!m_model.waitingText.isEmpty());
    m_track->setModel(m_model);
    m_pause->setText(m_model.pauseTitle);
    m_cancelAll->setVisible(m_model.showsCancelAll);
    m_cancelAll->setToolTip(m_model.cancelAllHelp);
}

}  // namespace quarrix
