#include "menubar/status_panel.h"

#include "look/components.h"
#include "look/fonts.h"
#include "look/icon_chip.h"
#include "look/icons.h"
#include "look/pastel_background.h"
#include "look/theme.h"
#include "look/theme_center.h"
#include "look/themed_label.h"
#include "menubar/panel_search.h"
#include "menubar/panel_widgets.h"

#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QShortcut>
#include <QVBoxLayout>

namespace quarrix {

namespace {

// The status pill: Ready, Working or Paused, on a capsule.
class StatusPill : public QWidget {
public:
    explicit StatusPill(const AppState& state, QWidget* parent = nullptr) : QWidget(parent), m_state(state) {
        setFont(Fonts::rounded(11, QFont::DemiBold));
        setFixedHeight(22);
    }
    QSize sizeHint() const override {
        return {int(QFontMetricsF(font()).horizontalAdvance(label()) + 20 + 11), 22};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const auto kind = PanelTexts::pillKind(m_state.isRunning(), m_state.isPaused());
        const QColor fill = kind == PanelTexts::PillKind::Paused    ? Theme::statusOrange()
                            : kind == PanelTexts::PillKind::Working ? Theme::accent()
                                                                    : Theme::statusGreen();
        const QColor text = kind == PanelTexts::PillKind::Working ? Theme::onAccent() : QColor(Qt::white);
        const QRectF box(rect());
        QLinearGradient gradient(box.topLeft(), box.bottomLeft());
        gradient.setColorAt(0, fill.lighter(112));
        gradient.setColorAt(1, fill);
        painter.setPen(Qt::NoPen);
        painter.setBrush(gradient);
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        painter.setBrush(text);
        painter.drawEllipse(QRectF(10, box.center().y() - 3, 6, 6));
        painter.setPen(text);
        painter.setFont(font());
        painter.drawText(box.adjusted(21, 0, -10, 0), Qt::AlignVCenter | Qt::AlignLeft, label());
    }

private:
    QString label() const { return PanelTexts::pillLabel(PanelTexts::pillKind(m_state.isRunning(), m_state.isPaused())); }
    const AppState& m_state;
};

ThemedLabel* sectionTitle(const QString& title) {
    return new ThemedLabel(title, Fonts::rounded(13, QFont::DemiBold), TextStyle::Primary);
}

QWidget* sectionTitleRow(const QString& title, const QString& trailing) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(sectionTitle(title), 0, Qt::AlignBaseline);
    layout->addStretch();
    if (!trailing.isEmpty()) layout->addWidget(new ThemedLabel(trailing, Fonts::system(11), TextStyle::Secondary));
    return row;
}

// A section: its title row, then what the caller adds, 8 apart.
QVBoxLayout* sectionColumn(QWidget* section, const QString& title, const QString& trailing) {
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(sectionTitleRow(title, trailing));
    return column;
}

// The "All tools" card: opens the main window.
class AllToolsCard : public PanelCard {
public:
    explicit AllToolsCard(QWidget* parent = nullptr) : PanelCard(parent) { setMinimumHeight(48); }
    QSize sizeHint() const override { return {368, 48}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintCard(painter);
        const QRectF inner = QRectF(rect()).adjusted(10, 10, -10, -10);
        paintIconChip(painter, QRectF(inner.left(), inner.center().y() - 14, 28, 28), "square.grid.2x2.fill",
                      Theme::accent(), Theme::scheme());
        painter.setFont(Fonts::rounded(13, QFont::DemiBold));
        painter.setPen(Theme::primary());
        painter.drawText(QRectF(inner.left() + 38, inner.top(), inner.width() - 60, inner.height() / 2 + 2),
                         Qt::AlignLeft | Qt::AlignBottom, QStringLiteral("All tools"));
        painter.setFont(Fonts::system(11));
        painter.setPen(Theme::secondary());
        painter.drawText(QRectF(inner.left() + 38, inner.center().y() + 1, inner.width() - 60, inner.height() / 2),
                         Qt::AlignLeft | Qt::AlignTop,
                         QStringLiteral("%1 tools, options and history").arg(allTools().size()));
        Icons::paint(painter, QRectF(inner.right() - 16, inner.center().y() - 8, 16, 16), "chevron.right",
                     withAlpha(Theme::secondary(), 0.6), 13);
    }
};

}  // namespace

StatusPanel::StatusPanel(PanelModel& model, AppState& state, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_model(model), m_state(state) {
    setWindowTitle(QStringLiteral("Quarrix"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    setFixedWidth(panelWidth);

    auto* focusSearch = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_K), this);
    connect(focusSearch, &QShortcut::activated, this, [this] { m_search->setFocus(); });
    connect(&model, &PanelModel::openCountChanged, this, [this] {
        setQuery(QString());
        m_search->setFocus();
    });
    // The search field, its badge and the divider keep their colours: light and dark swapping
    // rebuilds the panel as a new theme does (the query stays).
    connect(&ThemeCenter::shared(), &ThemeCenter::coloursChanged, this, &StatusPanel::rebuild);
    auto repaint = [this] {
        if (m_content) m_content->update();
    };
    connect(&state, &AppState::isRunningChanged, this, repaint);
    connect(&state, &AppState::isPausedChanged, this, repaint);
    connect(&state, &AppState::currentChanged, this, &StatusPanel::rebuildBody);
    connect(&state, &AppState::queueChanged, this, &StatusPanel::rebuildBody);
    connect(&state, &AppState::historyChanged, this, &StatusPanel::rebuildBody);
    connect(&state, &AppState::optionsChanged, this, [this] { GlassUI::set(this, m_state.options().glassUI); });
    GlassUI::set(this, state.options().glassUI);
    rebuild();
}

void StatusPanel::rebuild() {
    const QString query = m_search ? m_search->text() : QString();
    delete m_content;
    m_content = new PastelBackground;
    layout()->addWidget(m_content);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(14);
    column->addWidget(makeHeader());
    column->addWidget(makeSearchField());
    m_body = new QWidget;
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_bodyLayout->setSpacing(14);
    column->addWidget(m_body);
    auto* divider = new SecondaryRule(0.25);
    divider->setFixedHeight(1);
    column->addWidget(divider);
    column->addWidget(makeFooter());
    m_search->setText(query);
    rebuildBody();
}

QWidget* StatusPanel::makeHeader() {
    auto* header = new QWidget;
    auto* layout = new QHBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(new LogoImage(36));
    auto* names = new QVBoxLayout;
    names->setSpacing(1);
    names->addWidget(new ThemedLabel(QStringLiteral("Quarrix"), Fonts::rounded(15, QFont::DemiBold), TextStyle::Primary));
    names->addWidget(
        new ThemedLabel(QStringLiteral("Image, PDF, video & audio tools"), Fonts::system(11), TextStyle::Secondary));
    layout->addLayout(names);
    layout->addStretch();
    auto* pill = new StatusPill(m_state);
    layout->addWidget(pill);
    // The label's width changes with the state.
    connect(&m_state, &AppState::isRunningChanged, pill, &QWidget::updateGeometry);
    connect(&m_state, &AppState::isPausedChanged, pill, &QWidget::updateGeometry);
    return header;
}

QWidget* StatusPanel::makeSearchField() {
    auto* card = new SurfaceWidget(SurfaceLevel::Card, Theme::smallRadius + 2);
    card->setFixedHeight(36);
    auto* layout = new QHBoxLayout(card);
    layout->setContentsMargins(12, 0, 12, 0);
    layout->setSpacing(8);
    auto* magnifier = new SymbolView("magnifyingglass", 14, TextStyle::Secondary);
    layout->addWidget(magnifier);
    m_search = new QLineEdit;
    m_search->setPlaceholderText(QStringLiteral("Search tools"));
    m_search->setFrame(false);
    m_search->setFont(Fonts::rounded(13.5));
    QPalette colours = m_search->palette();
    colours.setColor(QPalette::Base, Qt::transparent);
    colours.setColor(QPalette::Text, Theme::primary());
    colours.setColor(QPalette::PlaceholderText, Theme::secondary());
    m_search->setPalette(colours);
    m_search->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_search->installEventFilter(this);
    connect(m_search, &QLineEdit::textChanged, this, &StatusPanel::queryChanged);
    connect(m_search, &QLineEdit::returnPressed, this, &StatusPanel::runHighlighted);
    layout->addWidget(m_search, 1);
    auto* badge = new QLabel(QStringLiteral("Ctrl K"));
    badge->setFont(Fonts::rounded(11, QFont::DemiBold));
    badge->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 5px; padding: 2px 6px;")
                             .arg(Theme::secondary().name(QColor::HexArgb), Theme::chip().name(QColor::HexArgb)));
    auto* clear = new CircleButton("xmark.circle.fill", QStringLiteral("Clear"));
    clear->setFixedSize(22, 22);
    clear->setAccessibleName(QStringLiteral("Clear search"));
    connect(clear, &QAbstractButton::clicked, this, [this] { m_search->clear(); });
    badge->setFixedHeight(18);
    layout->addWidget(badge, 0, Qt::AlignVCenter);
    layout->addWidget(clear, 0, Qt::AlignVCenter);
    auto follow = [badge, clear](const QString& text) {
        badge->setVisible(text.isEmpty());
        clear->setVisible(!text.isEmpty());
    };
    connect(m_search, &QLineEdit::textChanged, badge, follow);
    follow(QString());
    return card;
}

QString StatusPanel::query() const { return m_search->text(); }

void StatusPanel::setQuery(const QString& query) { m_search->setText(query); }

void StatusPanel::queryChanged() {
    m_highlighted = 0;
    rebuildBody();
}

void StatusPanel::rebuildBody() {
    if (!m_bodyLayout) return;
    m_rows.clear();
    m_tiles.clear();
    m_running = nullptr;
    while (QLayoutItem* item = m_bodyLayout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Gone from sight at once; deleted once the event that asked for this has returned
            // (a tile's own drop or a row's click may be on the stack).
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    if (m_dragActive) m_dragActive = false;
    if (m_search->text().isEmpty()) addSections(m_bodyLayout);
    else m_bodyLayout->addWidget(makeResults());
    adjustSize();
}

QWidget* StatusPanel::makeResults() {
    const auto visible = PanelSearch::visible(m_search->text());
    auto* results = new QWidget;
    auto* layout = new QVBoxLayout(results);
    layout->setContentsMargins(0, 0, 0, 0);
    if (visible.empty()) {
        auto* none = new ThemedLabel(PanelSearch::noMatchText(m_search->text()), Fonts::callout(), TextStyle::Secondary);
        none->setAlignment(Qt::AlignCenter);
        none->setContentsMargins(0, 18, 0, 18);
        layout->addWidget(none);
        return results;
    }
    layout->setSpacing(4);
    for (std::size_t index = 0; index < visible.size(); ++index) {
        auto* row = new ToolRow(visible[index]);
        row->setFixedHeight(46);
        row->setHighlighted(int(index) == m_highlighted);
        connect(row, &ToolRow::hovered, this, [this, index] {
            m_highlighted = int(index);
            for (std::size_t other = 0; other < m_rows.size(); ++other) m_rows[other]->setHighlighted(other == index);
        });
        connect(row, &QAbstractButton::clicked, this, [this, tool = visible[index]] { m_model.run(tool, std::nullopt); });
        m_rows.push_back(row);
        layout->addWidget(row);
    }
    layout->addSpacing(10);
    layout->addWidget(new ThemedLabel(QStringLiteral("↑ ↓ to move · Return to choose files"), Fonts::system(10),
                                      TextStyle::Secondary));
    return results;
}

void StatusPanel::addSections(QVBoxLayout* layout) {
    auto* quick = new QWidget;
    auto* quickLayout = sectionColumn(quick, QStringLiteral("Quick actions"), QStringLiteral("Click, or drop files"));
    auto* grid = new QGridLayout;
    grid->setSpacing(8);
    const auto& tools = PanelTexts::quickTools();
    for (std::size_t index = 0; index < tools.size(); ++index) {
        const Tool tool = tools[index];
        auto* tile = new QuickActionTile(tool, [this, tool](std::optional<Paths> files) { m_model.run(tool, std::move(files)); });
        connect(tile, &QuickActionTile::dragActiveChanged, this, [this](bool active) { m_dragActive = active; });
        m_tiles.push_back(tile);
        grid->addWidget(tile, int(index / 3), int(index % 3));
    }
    quickLayout->addLayout(grid);
    layout->addWidget(quick);

    if (m_state.current()) {
        m_running = new PanelRunningCard(m_state);
        layout->addWidget(m_running);
    }
    const auto& queue = m_state.queue();
    if (!queue.empty()) {
        auto* waiting = new QWidget;
        auto* column = sectionColumn(waiting, QStringLiteral("Waiting"), PanelTexts::waitingTrailing(int(queue.size())));
        for (const Job& job : queue) column->addWidget(new WaitingRow(m_state, job));
        layout->addWidget(waiting);
    }
    const auto& history = m_state.history();
    if (!history.empty()) {
        auto* recent = new QWidget;
        auto* column = sectionColumn(recent, QStringLiteral("Recent"), PanelTexts::recentTrailing(int(history.size())));
        for (std::size_t index = 0; index < history.size() && index < 2; ++index) {
            auto* row = new RecentRow(history[index]);
            connect(row, &QAbstractButton::clicked, this, [this, outputs = row->model().revealed] {
                if (!outputs.empty()) m_state.reveal(outputs);
            });
            column->addWidget(row);
        }
        layout->addWidget(recent);
    }
    auto* allTools = new AllToolsCard;
    connect(allTools, &QAbstractButton::clicked, this, [this] { m_model.openWindow(); });
    layout->addWidget(allTools);
}

QWidget* StatusPanel::makeFooter() {
    auto* footer = new QWidget;
    auto* layout = new QHBoxLayout(footer);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    for (const auto& option : optionCases<AppTheme>()) {
        auto* dot = new ThemeDot(option.value, option.value == m_state.options().theme);
        connect(dot, &QAbstractButton::clicked, this, [this, theme = option.value] {
            m_state.updateOptions([theme](ToolOptions& options) { options.theme = theme; });
        });
        layout->addWidget(dot);
    }
    layout->addStretch();
    auto* settings = new CircleButton("gearshape.fill", QStringLiteral("Settings"));
    connect(settings, &QAbstractButton::clicked, this, [this] { m_model.openSettings(); });
    auto* quit = new CircleButton("power", QStringLiteral("Quit Quarrix"));
    connect(quit, &QAbstractButton::clicked, this, [this] { m_model.quit(); });
    layout->addWidget(settings);
    layout->addWidget(quit);
    return footer;
}

void StatusPanel::runHighlighted() {
    const auto visible = PanelSearch::visible(m_search->text());
    if (m_highlighted >= 0 && m_highlighted < int(visible.size())) m_model.run(visible[std::size_t(m_highlighted)], std::nullopt);
}

bool StatusPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_search && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const int rows = int(m_rows.size());
        if (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) {
            m_highlighted = PanelSearch::moveHighlight(m_highlighted, rows, key->key() == Qt::Key_Down ? 1 : -1);
            for (int index = 0; index < rows; ++index) m_rows[std::size_t(index)]->setHighlighted(index == m_highlighted);
            return true;
        }
        if (key->key() == Qt::Key_Escape && !m_search->text().isEmpty()) {
            m_search->clear();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void StatusPanel::keyPressEvent(QKeyEvent* event) {
    // An Escape the search field passed on closes the panel.
    if (event->key() == Qt::Key_Escape) {
        hide();
        return;
    }
    QWidget::keyPressEvent(event);
}

void StatusPanel::changeEvent(QEvent* event) {
    // Like a popover: clicking elsewhere closes it, unless files are being dragged onto it.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible() && !m_dragActive) hide();
    QWidget::changeEvent(event);
}

QuickActionTile* StatusPanel::tile(Tool tool) const {
    for (auto* tile : m_tiles)
        if (tile->accessibleName() == PanelTexts::tileLabel(tool)) return tile;
    return nullptr;
}

}  // namespace quarrix
