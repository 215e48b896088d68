#include "window/main_column.h"

#include "app/app_state.h"
#include "app/app_texts.h"
#include "look/components.h"
#include "look/fonts.h"
#include "look/theme.h"
#include "look/theme_center.h"
#include "window/files_panel.h"
#include "window/options_panel.h"
#include "window/results_panel.h"
#include "window/running_card.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace quarrix {

namespace {

// The scrolled content: it paints the shadows of its cards, so they scroll with them.
class ColumnContent : public QWidget, public ShadowHost {
public:
    ColumnContent() { setAttribute(Qt::WA_TranslucentBackground); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        paintCastShadows(this, painter);
    }
};

}  // namespace

MainColumnSections MainColumnSections::of(const AppState& state) {
    MainColumnSections sections;
    sections.runningCard = state.isRunning() && state.current().has_value();
    sections.results = !state.results().empty() && state.resultsTool() && *state.resultsTool() == state.selectedTool();
    return sections;
}

MainColumn::MainColumn(AppState& state, ThumbnailLoader* loader, QWidget* parent)
    : SurfaceWidget(SurfaceLevel::Panel, Theme::panelRadius, Border::Solid, parent), m_state(state) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea;
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    m_scroll->viewport()->setAutoFillBackground(false);
    styleScrollBar();
    connect(&ThemeCenter::shared(), &ThemeCenter::colorSchemeChanged, this, &MainColumn::styleScrollBar);
    outer->addWidget(m_scroll);

    // A band at most 1000 wide, centred in the column.
    auto* content = new ColumnContent;
    auto* centring = new QHBoxLayout(content);
    centring->setContentsMargins(0, 0, 0, 0);
    auto* band = new QWidget;
    band->setMaximumWidth(contentWidth);
    centring->addWidget(band);
    auto* column = new QVBoxLayout(band);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(20);

    auto* header = new QVBoxLayout;
    header->setSpacing(6);
    header->setContentsMargins(0, 0, 0, 4);
    auto* titleRow = new QHBoxLayout;
    m_title = new ThemedLabel(QString(), Fonts::rounded(32, QFont::DemiBold), TextStyle::Primary);
    titleRow->addWidget(m_title, 0, Qt::AlignBottom);
    titleRow->addStretch(1);
    header->addLayout(titleRow);
    m_headerRow = header;
    m_subtitle = new ThemedLabel(QString(), Fonts::rounded(16), TextStyle::Secondary);
    m_subtitle->setWordWrap(true);
    header->addWidget(m_subtitle);
    column->addLayout(header);

    m_files = new FilesPanel(state, loader);
    column->addWidget(m_files);
    m_running = new RunningCard(state);
    column->addWidget(m_running);
    m_results = new ResultsPanel(state);
    column->addWidget(m_results);
    // The tool's options panel, then the recent jobs, which are placed here by the view that
    // builds them.
    m_optionsSlot = new QVBoxLayout;
    m_optionsSlot->setSpacing(20);
    m_options = new OptionsPanel(state);
    m_optionsSlot->addWidget(m_options);
    column->addLayout(m_optionsSlot);
    column->addStretch(1);
    m_scroll->setWidget(content);

    connect(&state, &AppState::selectedToolChanged, this, [this] {
        followTool();
        followSections();
    });
    connect(&state, &AppState::isRunningChanged, this, &MainColumn::followSections);
    connect(&state, &AppState::currentChanged, this, &MainColumn::followSections);
    connect(&state, &AppState::resultsChanged, this, &MainColumn::followSections);
    connect(&state, &AppState::resultsToolChanged, this, &MainColumn::followSections);
    followTool();
    followSections();
}

void MainColumn::styleScrollBar() {
    // A thin rounded thumb in the secondary text colour, no arrows, no groove.
    const QColor thumb = withAlpha(Theme::secondary(), 0.28);
    const QString rgba = QStringLiteral("rgba(%1,%2,%3,%4)").arg(thumb.red()).arg(thumb.green()).arg(thumb.blue()).arg(thumb.alphaF());
    m_scroll->verticalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollBar:vertical { background: transparent; width: 10px; margin: 8px 2px 8px 0; }"
                       "QScrollBar::handle:vertical { background: %1; border-radius: 4px; min-height: 32px; }"
                       "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }"
                       "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }")
            .arg(rgba));
}

void MainColumn::followTool() {
    const Tool tool = m_state.selectedTool();
    m_title->setText(toQString(title(tool)));
    m_subtitle->setText(toQString(subtitle(tool)));
    const InputKind kind = inputKind(tool);
    delete m_worksOn;
    m_worksOn = new Pill(QStringLiteral("Works on ") + toQString(pluralName(kind)), std::string(symbol(kind)));
    static_cast<QHBoxLayout*>(m_headerRow->itemAt(0)->layout())->addWidget(m_worksOn, 0, Qt::AlignVCenter);
}

void MainColumn::followSections() {
    const MainColumnSections sections = MainColumnSections::of(m_state);
    m_running->setVisible(sections.runningCard);
    m_results->setVisible(sections.results);
}

}  // namespace quarrix
