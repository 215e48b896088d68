/*
 * Stacks the main window's sections in one scrolling column and decides which of them are visible.
 * The sections are built once; afterwards followTool rewrites the header for the selected tool,
 * and followSections shows or hides the running card, the results and the menu card.
 * MainColumnSections::of makes that decision from the state and the shared ExtensionProbe, without
 * touching a widget. The files, running, results, options and recent sections are given the state
 * themselves, so this class does not pass data on to them.
 */
#include "window/main_column.h"

#include "app/app_state.h"
#include "app/app_texts.h"
#include "look/components.h"
#include "look/fonts.h"
#include "look/theme.h"
#include "look/theme_center.h"
#include "app/extension_probe.h"
#include "window/file_manager_menu.h"
#include "window/files_panel.h"
#include "window/files_panel_model.h"
#include "window/options_panel.h"
#include "window/recent_section.h"
#include "window/results_panel.h"
#include "window/running_card.h"
#include "look/scroll_column.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quarrix {

MainColumnSections MainColumnSections::of(const AppState& state) {
    MainColumnSections sections;
    // A job from outside shows in the tray, its notifications and the recent jobs, not here.
    sections.runningCard = state.isRunning() && state.current().has_value() && !state.current()->background;
    // Results show only beside the tool and inputs they came from. Choosing another tool hides
    // them, and choosing the first one again brings them back if they are still in the state. The
    // tool is tested for presence before it is read.
    sections.results = !state.results().empty() && state.resultsTool() && *state.resultsTool() == state.selectedTool() &&
                       state.resultsInputs() == state.inputs();
    sections.menuCard = !ExtensionProbe::shared().isEnabled();
    return sections;
}

MainColumn::MainColumn(AppState& state, ThumbnailLoader* loader, QWidget* parent)
    : SurfaceWidget(SurfaceLevel::Panel, Theme::panelRadius, Border::Solid, parent), m_state(state) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = makeThinScrollArea();
    outer->addWidget(m_scroll);

    // A band at most 1000 wide, centred in the column.
    auto* content = new ShadowedContent;
    auto* centring = new QHBoxLayout(content);
    centring->setContentsMargins(0, 0, 0, 0);
    auto* band = new QWidget;
    band->setMaximumWidth(contentWidth);
    // The band fills a narrow window and stops growing at its maximum width.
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
    // The title row has to stay the header's first item, because followTool finds it again with
    // itemAt(0).
    header->addLayout(titleRow);
    m_headerRow = header;
    m_subtitle = new ThemedLabel(QString(), Fonts::rounded(16), TextStyle::Secondary);
    m_subtitle->setWordWrap(true);
    header->addWidget(m_subtitle);
    column->addLayout(header);

    // The invitation to finish the file manager's menu, only while it is off.
    m_menuCard = new FileManagerMenuCard;
    // window() is called at the click, not while the column is being built, so the question gets
    // the window the column belongs to by then.
    connect(m_menuCard, &FileManagerMenuCard::turnOnRequested, this,
            [this] { finishFileManagerMenu(window(), ExtensionProbe::shared()); });
    column->addWidget(m_menuCard);
    // The probe is not part of the application state, so its signal is needed for the card to go
    // away once the menu is on.
    connect(&ExtensionProbe::shared(), &ExtensionProbe::isEnabledChanged, this, &MainColumn::followSections);

    m_files = new FilesPanel(state, loader);
    column->addWidget(m_files);
    m_running = new RunningCard(state);
    column->addWidget(m_running);
    m_results = new ResultsPanel(state);
    column->addWidget(m_results);
    // The tool's options panel, then the recent jobs.
    m_optionsSlot = new QVBoxLayout;
    m_optionsSlot->setSpacing(20);
    m_options = new OptionsPanel(state);
    m_optionsSlot->addWidget(m_options);
    column->addLayout(m_optionsSlot);
    m_recent = new RecentSection(state);
    column->addWidget(m_recent);
    // The stretch takes up spare height, so a short column stays at the top instead of spreading
    // its sections apart.
    column->addStretch(1);
    setTransparentContent(m_scroll, content);

    // A new tool changes the header and also whether the results still match, so both functions
    // run.
    connect(&state, &AppState::selectedToolChanged, this, [this] {
        followTool();
        followSections();
    });
    connect(&state, &AppState::isRunningChanged, this, &MainColumn::followSections);
    connect(&state, &AppState::currentChanged, this, &MainColumn::followSections);
    connect(&state, &AppState::resultsChanged, this, &MainColumn::followSections);
    // The results, their tool and the running job are announced by separate signals. Each leads to
    // the same full check, so the last one settles what is shown, in whatever order they come.
    connect(&state, &AppState::resultsToolChanged, this, &MainColumn::followSections);
    connect(&state, &AppState::inputsChanged, this, &MainColumn::followSections);
    // The signals tell only of later changes, so the first tool and the first visibility are
    // applied by hand, once all the sections exist.
    followTool();
    followSections();
}

void MainColumn::followTool() {
    const Tool tool = m_state.selectedTool();
    m_title->setText(toQString(title(tool)));
    m_subtitle->setText(toQString(subtitle(tool)));
    const InputKind kind = inputKind(tool);
    // The pill is replaced with each tool rather than rewritten. Deleting the old one takes it out
    // of the title row, and the new one is added at the end, after the stretch, so it sits at the
    // right edge.
    delete m_worksOn;
    m_worksOn = new Pill(QStringLiteral("Works on ") + toQString(pluralName(kind)), std::string(symbol(kind)));
    static_cast<QHBoxLayout*>(m_headerRow->itemAt(0)->layout())->addWidget(m_worksOn, 0, Qt::AlignVCenter);
}

void MainColumn::followSections() {
    const MainColumnSections sections = MainColumnSections::of(m_state);
    // Hidden sections stay alive but take no room in the column, so the ones below move up.
    m_running->setVisible(sections.runningCard);
    m_results->setVisible(sections.results);
    m_menuCard->setVisible(sections.menuCard);
}

}  // namespace quarrix
