// The right-hand column of the main window: a scrolling panel with the selected tool's header,
// the files, the running job, the results of this tool's last run, and (built elsewhere) the
// tool's options and the recent jobs. Sections appear and disappear without rebuilding the rest.
#pragma once

#include "look/surface.h"

class QScrollArea;
class QVBoxLayout;

namespace quarrix {

class AppState;
class FilesPanel;
class OptionsPanel;
class Pill;
class ResultsPanel;
class RunningCard;
class ThemedLabel;
class ThumbnailLoader;

// Which optional sections the column shows.
struct MainColumnSections {
    bool runningCard = false;
    bool results = false;
    static MainColumnSections of(const AppState& state);
};

class MainColumn : public SurfaceWidget {
    Q_OBJECT
public:
    static constexpr int contentWidth = 1000;

    explicit MainColumn(AppState& state, ThumbnailLoader* loader = nullptr, QWidget* parent = nullptr);
    FilesPanel* filesPanel() const { return m_files; }
    RunningCard* runningCard() const { return m_running; }
    ResultsPanel* resultsPanel() const { return m_results; }
    OptionsPanel* optionsPanel() const { return m_options; }
    QScrollArea* scrollArea() const { return m_scroll; }
    // Where the tool's options panel goes.
    QVBoxLayout* optionsSlot() const { return m_optionsSlot; }

private:
    void styleScrollBar();
    void followTool();
    void followSections();

    AppState& m_state;
    QScrollArea* m_scroll;
    QVBoxLayout* m_headerRow;
    ThemedLabel* m_title;
    Pill* m_worksOn = nullptr;
    ThemedLabel* m_subtitle;
    FilesPanel* m_files;
    RunningCard* m_running;
    ResultsPanel* m_results;
    OptionsPanel* m_options;
    QVBoxLayout* m_optionsSlot;
};

}  // namespace quarrix
