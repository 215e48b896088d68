// The right-hand column of the main window: a scrolling panel with the selected tool's header,
// the invitation to finish the file manager's menu while it is off, the files, the running job,
// the results of this tool's last run, the tool's options (built elsewhere) and the recent jobs. Sections appear and disappear without rebuilding the rest.
#pragma once

#include "look/surface.h"

class QScrollArea;
class QVBoxLayout;

namespace quarrix {

class AppState;
class FileManagerMenuCard;
class FilesPanel;
class OptionsPanel;
class RecentSection;
class Pill;
class ResultsPanel;
class RunningCard;
class ThemedLabel;
class ThumbnailLoader;

// Which optional sections the column shows.
struct MainColumnSections {
    bool runningCard = false;
    bool results = false;
    bool menuCard = false;  // the file manager's menu is off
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
    // Where the tool's options panel goes; the recent jobs follow it.
    QVBoxLayout* optionsSlot() const { return m_optionsSlot; }
    RecentSection* recentSection() const { return m_recent; }
    FileManagerMenuCard* menuCard() const { return m_menuCard; }

private:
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
    RecentSection* m_recent;
    FileManagerMenuCard* m_menuCard;
};

}  // namespace quarrix
