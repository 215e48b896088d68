/*
 * The state's history becomes widgets here, by way of a RecentJobsModel. Each historyChanged runs
 * refresh(), which throws away the content widget with its cards and builds either a placeholder
 * or a new grid. reflow() places the cards, and runs again on every resize, but moves them only
 * when the number of columns has changed. A card does not touch the state itself: its button emits
 * revealRequested, and the section hands the paths to AppState::reveal.
 */
#include "window/recent_section.h"

#include "app/app_state.h"
#include "look/components.h"
#include "look/fonts.h"
#include "look/icons.h"
#include "look/shadow_cache.h"
#include "look/theme.h"
#include "look/theme_center.h"
#include "look/tool_colors.h"
#include "window/window_widgets.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace quarrix {

namespace {

// The finish time: the tertiary text style, looked up again when the colours change.
class TertiaryLabel : public QLabel {
public:
    TertiaryLabel(const QString& text, const QFont& font) : QLabel(text) {
        setFont(font);
        apply();
        connect(&ThemeCenter::shared(), &ThemeCenter::coloursChanged, this, [this] { apply(); });
    }

private:
    // The palette stores a finished colour, not a link to the theme, so it has to be filled in
    // again after each change of colours. Starting from the present palette leaves the other roles
    // as they are.
    void apply() {
        QPalette colours = palette();
        colours.setColor(QPalette::WindowText, withAlpha(Theme::primary(), 0.32));
        setPalette(colours);
    }
};

// A 24-point chip-coloured circle with an arrow, and a small shadow of its own.
class RevealButton : public QAbstractButton {
public:
    RevealButton() {
        setCursor(Qt::PointingHandCursor);
        // The button is larger than its circle, which spans 3 to 27 across and 2 to 26 down. The 4
        // points left below it give the shadow room, since a widget cannot paint outside itself.
        setFixedSize(30, 30);
        setToolTip(RecentJobsModel::revealTooltip());
        setAccessibleName(RecentJobsModel::revealAccessibleName());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF circle(3, 2, 24, 24);
        ShadowCache::paint(painter, ShadowSpec{circle, 12, Theme::shadow(), 3, QPointF(0, 1)});
        painter.setPen(Qt::NoPen);
        painter.setBrush(isDown() ? Theme::chip().darker(108) : Theme::chip());
        painter.drawEllipse(circle);
        Icons::paint(painter, circle, "arrow.up.forward", textColor(TextStyle::Primary), 10);
    }
};

// The summary: caption text on at most two lines, cut after the second.
class SummaryLabel : public ThemedLabel {
public:
    // The height limit is two line spacings of the label's font, worked out once here. The Ignored
    // width keeps a long summary from widening its card. A new QSizePolicy starts with
    // height-for-width off, so the flag that word wrap needs is set again before the policy
    // replaces the label's own.
    explicit SummaryLabel(const QString& text) : ThemedLabel(text, Fonts::rounded(11), TextStyle::Secondary) {
        setWordWrap(true);
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
        setMaximumHeight(fontMetrics().lineSpacing() * 2);
        QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Maximum);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
};

}  // namespace

// The card keeps its own copy of the model, because the button's handler reads the paths from it
// at the time of the click.
RecentCard::RecentCard(const RecentCardModel& card, QWidget* parent)
    : SurfaceWidget(SurfaceLevel::Card, Theme::cardRadius, Border::Solid, parent), m_model(card) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(9);
    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    top->addWidget(new TagPill(card.tag, tagColor(card.category)), 0, Qt::AlignVCenter);
    if (card.mark != RecentCardModel::Mark::None) {
        const bool stopped = card.mark == RecentCardModel::Mark::Stopped;
        auto* mark = new SymbolView(stopped ? "stop.circle.fill" : "exclamationmark.triangle.fill", 13, TextStyle::Secondary);
        if (!stopped) mark->setColor(Theme::statusOrange());
        mark->setAccessibleName(stopped ? QStringLiteral("Stopped") : QStringLiteral("Finished with problems"));
        top->addWidget(mark, 0, Qt::AlignVCenter);
    }
    top->addStretch(1);
    if (card.showsReveal) {
        m_reveal = new RevealButton;
        connect(m_reveal, &QAbstractButton::clicked, this, [this] { emit revealRequested(m_model.revealed); });
        top->addWidget(m_reveal, 0, Qt::AlignVCenter);
    } else {
        // Cards with and without the button line up their headlines.
        top->addItem(new QSpacerItem(30, 30, QSizePolicy::Fixed, QSizePolicy::Fixed));
    }
    column->addLayout(top);
    // Cutting in the middle keeps both the start and the end of a long headline in view.
    auto* headline = new ElidedLabel(Fonts::rounded(13.5, QFont::DemiBold), TextStyle::Primary, Qt::ElideMiddle);
    headline->setText(card.headline);
    column->addWidget(headline);
    column->addWidget(new SummaryLabel(card.summary));
    column->addWidget(new TertiaryLabel(card.finished, Fonts::rounded(10)));
    // Cards in one grid row share the height of the tallest; the stretch takes the surplus, so the
    // texts stay at the top.
    column->addStretch(1);
}

// The header and m_body last as long as the section, while the widget inside m_body is replaced.
// Both m_count and m_body must exist before the first refresh(), which shows the history already
// there.
RecentSection::RecentSection(AppState& state, QWidget* parent) : QWidget(parent), m_state(state) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 6, 0, 0);
    column->setSpacing(12);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(4, 0, 4, 0);
    header->addWidget(new ThemedLabel(RecentJobsModel::title(), Fonts::rounded(16, QFont::DemiBold), TextStyle::Primary), 0,
                      Qt::AlignBaseline);
    header->addStretch(1);
    m_count = new ThemedLabel(QString(), Fonts::rounded(11), TextStyle::Secondary);
    header->addWidget(m_count, 0, Qt::AlignBaseline);
    column->addLayout(header);
    m_body = new QVBoxLayout;
    m_body->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_body);
    connect(&state, &AppState::historyChanged, this, &RecentSection::refresh);
    refresh();
}

void RecentSection::refresh() {
    m_model = RecentJobsModel::make(m_state.history(), userLocale());
    m_count->setText(m_model.count);
    m_count->setVisible(!m_model.count.isEmpty());
    // This deletes the cards and the grid along with their parent and takes the widget out of
    // m_body. The pointers to them are cleared right after, before anything can use them. On the
    // first call m_content is null and nothing is deleted.
    delete m_content;
    m_cards.clear();
    m_grid = nullptr;
    // Forgetting the old count forces a layout: if it stayed at 3 and the width still gave 3,
    // reflow() would return early and the new cards would never enter the grid.
    m_columns = 0;
    if (m_model.isEmpty) {
        auto* placeholder = new SurfaceWidget(SurfaceLevel::Card);
        auto* row = new QHBoxLayout(placeholder);
        row->setContentsMargins(16, 16, 16, 16);
        row->setSpacing(8);
        row->addWidget(new SymbolView("clock.arrow.circlepath", 13, TextStyle::Secondary), 0, Qt::AlignVCenter);
        auto* text = new ThemedLabel(RecentJobsModel::placeholder(), Fonts::roundedCallout(), TextStyle::Secondary);
        text->setWordWrap(true);
        row->addWidget(text, 1, Qt::AlignVCenter);
        m_content = placeholder;
    } else {
        m_content = new QWidget;
        m_grid = new QGridLayout(m_content);
        m_grid->setContentsMargins(0, 0, 0, 0);
        m_grid->setSpacing(RecentJobsModel::spacing);
        // The cards start without a parent; adding them to the grid in reflow() gives them to
        // m_content.
        for (const RecentCardModel& card : m_model.cards) {
            auto* widget = new RecentCard(card);
            connect(widget, &RecentCard::revealRequested, this, [this](const Paths& outputs) { m_state.reveal(outputs); });
            m_cards.push_back(widget);
        }
        reflow();
    }
    m_body->addWidget(m_content);
}

// Measures the section's own width, so it works even before m_content has been added to m_body.
// With the placeholder showing there is no grid and nothing to do.
void RecentSection::reflow() {
    if (!m_grid) return;
    const int columns = RecentJobsModel::columns(width());
    if (columns == m_columns) return;
    m_columns = columns;
    // Removing a card from the grid does not delete it. On the first run the cards are not in the
    // grid yet, and the call has no effect.
    for (RecentCard* card : m_cards) m_grid->removeWidget(card);
    // A QGridLayout does not drop columns once it has had them. Going from 3 columns to 2, the
    // empty third would keep its stretch and go on taking a share of the width.
    for (int column = 0; column < m_grid->columnCount(); ++column) m_grid->setColumnStretch(column, 0);
    for (std::size_t index = 0; index < m_cards.size(); ++index)
        m_grid->addWidget(m_cards[index], int(index) / columns, int(index) % columns);
    // Equal stretch shares the width evenly, also over columns without a card: a single card in a
    // grid of 3 takes about a third, not the whole row.
    for (int column = 0; column < columns; ++column) m_grid->setColumnStretch(column, 1);
}

void RecentSection::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    reflow();
}

}  // namespace quarrix
