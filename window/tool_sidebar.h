// The left column of the main window: the logo and the number of tools; every tool under five
// category headers that fold their section (remembered in the settings under
// "collapsedToolCategories", across starts); and at the foot a card about the file manager's
// right-click menu and the settings row. A folded section still shows the selected tool's row.
// Where rows are scrolled more than halfway out of view the list fades at that edge, and a
// floating pill says how many tools are there and scrolls to them.
//
// Choosing a row selects its tool in the state. The settings row and the card open the settings
// page: they set the state's showingSettings and send settingsRequested(), for whoever shows
// that page.
#pragma once

#include "catalog/tool.h"
#include "look/surface.h"
#include "platform/defaults/defaults.h"

#include <QPointer>

#include <map>
#include <string>
#include <vector>

class QGraphicsOpacityEffect;
class QPropertyAnimation;
class QScrollArea;

namespace quarrix {

class AppState;
class CategoryHeader;
class ExtensionProbe;
class MoreToolsPill;
class SidebarRow;
class TipCard;

class ToolSidebar : public SurfaceWidget {
    Q_OBJECT
public:
    // `settings` is where the folded categories are kept; the probe says whether the file
    // manager's menu is in place (the program's own probe unless given).
    explicit ToolSidebar(AppState& state, Defaults settings = Defaults::standard(), ExtensionProbe* probe = nullptr,
                         QWidget* parent = nullptr);

    bool isCollapsed(ToolCategory category) const;
    void toggle(ToolCategory category);
    // The stored form of the folded categories.
    const std::string& collapsedValue() const { return m_collapsed; }

    std::vector<Tool> hiddenAbove() const;
    std::vector<Tool> hiddenBelow() const;
    // Whether the list fades at its top and bottom edges now.
    bool fadesTop() const { return m_fadesTop; }
    bool fadesBottom() const { return m_fadesBottom; }
    // Whether a scroll is still moving the list or its edges have yet to follow it.
    bool isScrolling() const;

    CategoryHeader* header(ToolCategory category) const { return m_headers.at(category); }
    SidebarRow* row(Tool tool) const { return m_rows.at(tool); }
    SidebarRow* settingsRow() const { return m_settingsRow; }
    TipCard* tipCard() const { return m_tip; }
    MoreToolsPill* pill(bool up) const { return up ? m_pillUp : m_pillDown; }
    QScrollArea* list() const { return m_list; }

signals:
    void settingsRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;
    // Up and Down move the focus from row to row (headers, tools, the card and the settings row
    // as they are shown), Home and End to the first and last; the focused row scrolls into view.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makeHeader();
    QWidget* makeList();
    QWidget* makeFooter();
    void openSettings();
    // Shows the rows each section should show, selects the selected one.
    void applySections(bool animated);
    // The frames of the rows shown, in the visible area's coordinates.
    std::map<Tool, QRectF> rowFrames() const;
    // Edge fades and pills after a scroll, a resize or a change of rows (once the layout settled).
    void scheduleEdges();
    void followEdges();
    void placePills();
    void scrollTo(int value, int durationMs);
    void revealSelected(bool centred);
    // The least scroll that shows the row whole, clear of the "more tools" pills at the edges.
    void revealRow(const QWidget* row, int durationMs);
    // The focusable rows shown now, top to bottom.
    std::vector<QWidget*> keyboardRows() const;

    AppState& m_state;
    Defaults m_settings;
    std::string m_collapsed;
    std::map<ToolCategory, CategoryHeader*> m_headers;
    std::map<Tool, SidebarRow*> m_rows;
    SidebarRow* m_settingsRow = nullptr;
    TipCard* m_tip = nullptr;
    MoreToolsPill* m_pillUp = nullptr;
    MoreToolsPill* m_pillDown = nullptr;
    QScrollArea* m_list = nullptr;
    QGraphicsOpacityEffect* m_fade = nullptr;
    QPropertyAnimation* m_scroll = nullptr;
    bool m_fadesTop = false;
    bool m_fadesBottom = false;
    bool m_edgesScheduled = false;
    bool m_centredOnce = false;
};

}  // namespace quarrix
