// The tray's quick panel: a header with the product name and a status pill, a tool search
// (Ctrl+K focuses it; the arrow keys move through at most seven results and Return runs one),
// then, while the search is empty, the quick-action tiles, the running, waiting and recent jobs
// and the card that opens the main window, and a footer with the theme dots, Settings and Quit.
// It is a frameless tool window that closes when it loses focus, except while a drag is over it,
// so files can be dragged from the file manager onto its tiles.
#pragma once

#include "app/app_state.h"
#include "menubar/panel_model.h"

#include <QWidget>

#include <vector>

class QLineEdit;
class QVBoxLayout;

namespace quarrix {

class ToolRow;
class QuickActionTile;
class PanelRunningCard;

class StatusPanel : public QWidget {
    Q_OBJECT

public:
    static constexpr int panelWidth = 400;

    StatusPanel(PanelModel& model, AppState& state, QWidget* parent = nullptr);

    QString query() const;
    void setQuery(const QString& query);
    int highlighted() const { return m_highlighted; }
    // The rows shown for the query, in order.
    const std::vector<ToolRow*>& resultRows() const { return m_rows; }
    QuickActionTile* tile(Tool tool) const;
    PanelRunningCard* runningCard() const { return m_running; }
    QLineEdit* searchField() const { return m_search; }
    // Whether a drag is over one of the tiles: the panel then stays open without focus.
    bool isDragActive() const { return m_dragActive; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void rebuild();
    void rebuildBody();
    void queryChanged();
    QWidget* makeHeader();
    QWidget* makeSearchField();
    QWidget* makeResults();
    void addSections(QVBoxLayout* layout);
    QWidget* makeFooter();
    void runHighlighted();

    PanelModel& m_model;
    AppState& m_state;
    QWidget* m_content = nullptr;
    QLineEdit* m_search = nullptr;
    QWidget* m_body = nullptr;
    QVBoxLayout* m_bodyLayout = nullptr;
    std::vector<ToolRow*> m_rows;
    std::vector<QuickActionTile*> m_tiles;
    PanelRunningCard* m_running = nullptr;
    int m_highlighted = 0;
    bool m_dragActive = false;
};

}  // namespace quarrix
