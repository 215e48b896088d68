/*
 * Shows what the selected videos would weigh after compression and keeps that up to date by
 * itself. A change of the expanded files leads to a new list of videos and a request to the store
 * to load their facts; changed options or store entries go straight to a redraw. Each redraw makes
 * a fresh model from the files, the options and the stored facts, then replaces the whole content
 * widget, so no row is ever updated in place. The header with its spinner stays, and the spinner
 * shows only while the model is loading.
 */
#include "window/estimate_card.h"

#include "app/app_state.h"
#include "engine/file_collector.h"
#include "look/components.h"
#include "look/fonts.h"
#include "look/theme.h"
#include "window/window_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace quarrix {

namespace {

// The small spinning indicator of the header: a ring with a bright arc that turns.
class Spinner : public QWidget {
public:
    Spinner() {
        setFixedSize(16, 16);
        m_timer.setInterval(40);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            // A step of 24 degrees every 40 ms makes a full turn in 15 steps, or 600 ms. The
            // remainder brings 336 + 24 back to 0, so the angle never grows past a turn.
            m_angle = (m_angle + 24) % 360;
            update();
        });
    }

protected:
    // The timer runs only while the spinner is visible, so the setVisible call in refresh is all
    // it takes to start and stop it.
    void showEvent(QShowEvent*) override { m_timer.start(); }
    void hideEvent(QHideEvent*) override { m_timer.stop(); }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The pen is 2 wide and reaches 1 beyond the ring on each side, so the inset keeps the
        // stroke inside the widget.
        const QRectF ring = QRectF(rect()).adjusted(2, 2, -2, -2);
        painter.setPen(QPen(withAlpha(Theme::secondary(), 0.25), 2));
        painter.drawEllipse(ring);
        painter.setPen(QPen(Theme::secondary(), 2, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arc angles in sixteenths of a degree, counterclockwise. The minus sign
        // therefore makes the 100 degree arc turn clockwise.
        painter.drawArc(ring, -m_angle * 16, 100 * 16);
    }

private:
    QTimer m_timer;
    int m_angle = 0;
};



QFont caption() { return Fonts::rounded(11); }

ThemedLabel* label(const QString& text, const QFont& font, TextStyle style) {
    return new ThemedLabel(text, font, style);
}

SymbolView* arrow() {
    auto* symbol = new SymbolView("arrow.right", 11, TextStyle::Secondary);
    symbol->setColor(std::nullopt, 0.55);  // the tertiary style
    return symbol;
}

}  // namespace

EstimateCard::EstimateCard(AppState& state, VideoInfoStore& store, QWidget* parent)
    : QWidget(parent), m_state(state), m_store(store) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    auto* symbol = new SymbolView("chart.bar.doc.horizontal", 13, TextStyle::Primary);
    header->addWidget(symbol, 0, Qt::AlignVCenter);
    header->addWidget(label(VideoEstimateModel::title(), Fonts::rounded(13, QFont::DemiBold), TextStyle::Primary), 0,
                      Qt::AlignVCenter);
    m_spinner = new Spinner;
    m_spinner->setAccessibleName(VideoEstimateModel::reading());
    header->addWidget(m_spinner, 0, Qt::AlignVCenter);
    header->addStretch(1);
    column->addLayout(header);
    m_body = new QVBoxLayout;
    m_body->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_body);

    connect(&state, &AppState::expandedChanged, this, &EstimateCard::followFiles);
    connect(&state, &AppState::optionsChanged, this, &EstimateCard::refresh);
    connect(&store, &VideoInfoStore::entriesChanged, this, &EstimateCard::refresh);
    // Has to come after the spinner and the body layout exist, because it ends in refresh, which
    // uses both.
    followFiles();
    refresh();
}

void EstimateCard::followFiles() {
    auto files = FileCollector::files(Tool::CompressVideo, m_state.expanded());
    // Changes that leave the videos as they were need no new load or redraw. The check of the
    // content lets the very first call through, when both lists may be empty and therefore equal.
    if (files == m_files && m_content) return;
    m_files = std::move(files);
    // The new list is stored first, so a redraw set off by the store works with the current files.
    m_store.load(VideoEstimateModel::filesToLoad(m_files));
    refresh();
}

void EstimateCard::refresh() {
    m_model = VideoEstimateModel::make(m_files, m_state.options(), m_store.entries());
    m_spinner->setVisible(m_model.isLoading);
    // Takes all the old rows with it and drops out of the body layout; on the first call it is
    // null and nothing happens. Since the widgets go at once, refresh must not be called from a
    // signal of one of them.
    delete m_content;
    m_content = new QWidget;
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    if (m_model.isEmpty) {
        column->addWidget(label(VideoEstimateModel::emptyText(), Fonts::roundedCallout(), TextStyle::Secondary));
    } else {
        for (const EstimateLine& line : m_model.lines) column->addWidget(makeLine(line));
        if (!m_model.more.isEmpty()) column->addWidget(label(m_model.more, caption(), TextStyle::Secondary));
        auto* divider = new Divider;
        column->addWidget(divider);
        column->addWidget(makeTotals());
    }
    // Adding it to the layout makes the card its parent, which then owns it until the next
    // refresh.
    m_body->addWidget(m_content);
}

// Builds one row, with the name on the left and a right side that depends on how far the facts
// have come. The caller places the row in a layout, which gives it its parent.
QWidget* EstimateCard::makeLine(const EstimateLine& line) {
    auto* widget = new QWidget;
    auto* row = new QHBoxLayout(widget);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(new SymbolView("film", 13, TextStyle::Secondary), 0, Qt::AlignVCenter);
    auto* name = new ElidedLabel(Fonts::roundedCallout(), TextStyle::Primary, Qt::ElideMiddle);
    name->setText(line.name);
    // The name alone has a stretch, so it takes the spare width and is the part that shrinks.
    // Cutting it in the middle keeps the start and the suffix readable.
    row->addWidget(name, 1, Qt::AlignVCenter);
    row->addSpacing(12);
    // There is no default case, so a state added later would leave the row with nothing after the
    // name until it is handled here.
    switch (line.state) {
    case VideoFacts::State::Info: {
        row->addWidget(label(line.picture, caption(), TextStyle::Secondary), 0, Qt::AlignVCenter);
        row->addWidget(label(line.size, Fonts::roundedCallout(), TextStyle::Primary), 0, Qt::AlignVCenter);
        row->addWidget(arrow(), 0, Qt::AlignVCenter);
        QFont strong = Fonts::roundedCallout();
        strong.setWeight(QFont::DemiBold);
        row->addWidget(label(line.estimate, strong, TextStyle::AccentText), 0, Qt::AlignVCenter);
        break;
    }
    case VideoFacts::State::Failed: {
        auto* warning = new SymbolView("exclamationmark.triangle", 11, TextStyle::Secondary);
        warning->setColor(Theme::statusOrange());
        row->addWidget(warning, 0, Qt::AlignVCenter);
        // The system orange in every theme, on one line; the file's name gives way first.
        auto* text = new QLabel(line.failure);
        text->setFont(caption());
        QPalette palette = text->palette();
        palette.setColor(QPalette::WindowText, Theme::statusOrange());
        text->setPalette(palette);
        text->setMaximumWidth(360);
        row->addWidget(text, 0, Qt::AlignVCenter);
        break;
    }
    case VideoFacts::State::Loading:
        row->addWidget(label(VideoEstimateModel::reading(), caption(), TextStyle::Secondary), 0, Qt::AlignVCenter);
        break;
    }
    return widget;
}

QWidget* EstimateCard::makeTotals() {
    const EstimateTotals& totals = m_model.totals;
    auto* widget = new QWidget;
    auto* column = new QVBoxLayout(widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    QFont heading = Fonts::roundedCallout();
    heading.setWeight(QFont::DemiBold);
    row->addWidget(label(totals.heading, heading, TextStyle::Primary), 0, Qt::AlignVCenter);
    row->addStretch(1);
    row->addWidget(label(totals.source, Fonts::roundedCallout(), TextStyle::Primary), 0, Qt::AlignVCenter);
    row->addWidget(arrow(), 0, Qt::AlignVCenter);
    row->addWidget(label(totals.estimate, heading, TextStyle::AccentText), 0, Qt::AlignVCenter);
    // The pill is optional, and it is read only when the model has set one.
    if (totals.pill) row->addWidget(new Pill(*totals.pill), 0, Qt::AlignVCenter);
    column->addLayout(row);
    auto* disclaimer = label(VideoEstimateModel::disclaimer(), caption(), TextStyle::Secondary);
    // Wrapping lets the sentence take several lines instead of forcing the card to its full width.
    disclaimer->setWordWrap(true);
    column->addWidget(disclaimer);
    return widget;
}

void EstimateCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(Theme::violet(), 0.07));
    const qreal radius = Theme::smallRadius + 2;
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
}

}  // namespace quarrix
