// What the tool sidebar shows, as plain data: which categories are folded (kept in the settings
// as one line of sorted category names), which rows each section shows, which rows the list has
// scrolled more than halfway out of view above and below, and the sidebar's texts.
#pragma once

#include "catalog/tool.h"

#include <QRectF>
#include <QString>

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quarrix {

namespace ToolSidebarModel {

// The settings key of the folded categories; the window's own, not part of the options record.
inline constexpr std::string_view collapsedKey = "collapsedToolCategories";

// The folded categories are stored as their names, sorted and joined with "," without spaces
// ("Image Tools,PDF Tools"); "" when none is folded. Empty pieces are ignored and pieces that
// name no category never match (case and spaces count).
bool isCollapsed(std::string_view stored, ToolCategory category);
// The stored value after folding or unfolding one category: pieces that name no category stay,
// repeated pieces become one, and everything is sorted again.
std::string toggled(std::string_view stored, ToolCategory category);

// The rows of a section: every tool of the category, or, while it is folded, only the tool
// selected (none while the settings page is open).
std::vector<Tool> shownTools(ToolCategory category, bool collapsed, Tool selected, bool showingSettings);
int toolsIn(ToolCategory category);

// Rows (in tool order) whose middle lies above the visible area, or below it. `frames` holds the
// rows shown, in the visible area's coordinates (y 0 is its top); nothing is hidden below while
// the height is not known yet.
std::vector<Tool> hiddenAbove(const std::map<Tool, QRectF>& frames);
std::vector<Tool> hiddenBelow(const std::map<Tool, QRectF>& frames, qreal viewportHeight);

QString toolCountText();                       // "29 tools"
QString moreToolsText(int count);              // "1 more tool", "3 more tools"
QString moreToolsHelp(bool up);                // "Scroll up to more tools"
QString headerHelp(ToolCategory category, bool expanded);  // "Hide Image Tools"
QString tipTitle();                            // "Works in Files"
QString tipSubtitle(bool menuEnabled);
QString tipHelp(bool menuEnabled);
QString settingsTitle();                       // "Settings"
QString settingsKeys();                        // "Ctrl+,"
QString settingsHelp();                        // "Settings (Ctrl+,)"

}  // namespace ToolSidebarModel

}  // namespace quarrix
