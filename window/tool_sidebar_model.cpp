/*
 * Works out the sidebar's rows, counts and wording from its arguments and the tool catalogue, and
 * keeps no state between calls. The fold test and the toggle both split the stored line through
 * the same helper, so they agree on which names it holds. The lists of tools follow the order of
 * allTools(), whatever the order of the map passed in.
 */
#include "window/tool_sidebar_model.h"

#include "app/app_texts.h"

#include <algorithm>
#include <set>

namespace quarrix::ToolSidebarModel {
namespace {

// Cuts at each comma and drops empty pieces: "A,,B" gives "A" and "B".
std::vector<std::string> pieces(std::string_view stored) {
    std::vector<std::string> result;
    std::size_t start = 0;
    // The last piece has no comma after it, so the end of the text stands in for one. Setting
    // start one past that end is what stops the loop; an empty text makes one pass and adds
    // nothing.
    while (start <= stored.size()) {
        const std::size_t comma = std::min(stored.find(',', start), stored.size());
        if (comma > start) result.emplace_back(stored.substr(start, comma - start));
        start = comma + 1;
    }
    return result;
}

}  // namespace

bool isCollapsed(std::string_view stored, ToolCategory category) {
    const auto all = pieces(stored);
    return std::ranges::find(all, rawValue(category)) != all.end();
}

std::string toggled(std::string_view stored, ToolCategory category) {
    const auto all = pieces(stored);
    std::set<std::string> folded(all.begin(), all.end());  // sorted by byte, like a plain string compare
    const std::string name(rawValue(category));
    // erase() returns how many names it removed, so 0 means the category was not folded and has to
    // be added. Toggling A in "B,A,B" leaves "B".
    if (!folded.erase(name)) folded.insert(name);
    std::string joined;
    for (const auto& piece : folded) {
        if (!joined.empty()) joined += ',';
        joined += piece;
    }
    return joined;
}

std::vector<Tool> shownTools(ToolCategory category, bool collapsed, Tool selected, bool showingSettings) {
    std::vector<Tool> tools;
    for (Tool tool : allTools()) {
        if (quarrix::category(tool) != category) continue;
        if (!collapsed || (!showingSettings && tool == selected)) tools.push_back(tool);
    }
    return tools;
}

int toolsIn(ToolCategory category) {
    return int(std::ranges::count_if(allTools(), [&](Tool tool) { return quarrix::category(tool) == category; }));
}

std::vector<Tool> hiddenAbove(const std::map<Tool, QRectF>& frames) {
    std::vector<Tool> tools;
    // Tools without a frame are skipped. The comparison is strict: a row 40 high at y -20 has its
    // middle at 0 and is not counted, while at y -21 it is.
    for (Tool tool : allTools())
        if (const auto found = frames.find(tool); found != frames.end() && found->second.center().y() < 0)
            tools.push_back(tool);
    return tools;
}

std::vector<Tool> hiddenBelow(const std::map<Tool, QRectF>& frames, qreal viewportHeight) {
    std::vector<Tool> tools;
    // With a height of 0, every row whose middle is below the top would otherwise count as hidden.
    if (viewportHeight <= 0) return tools;
    for (Tool tool : allTools())
        if (const auto found = frames.find(tool); found != frames.end() && found->second.center().y() > viewportHeight)
            tools.push_back(tool);
    return tools;
}

QString toolCountText() { return QString::number(allTools().size()) + QStringLiteral(" tools"); }

QString moreToolsText(int count) {
    return QString::number(count) + QStringLiteral(" more tool") + (count == 1 ? QString() : QStringLiteral("s"));
}

QString moreToolsHelp(bool up) {
    return up ? QStringLiteral("Scroll up to more tools") : QStringLiteral("Scroll down to more tools");
}

QString headerHelp(ToolCategory category, bool expanded) {
    return (expanded ? QStringLiteral("Hide ") : QStringLiteral("Show ")) + toQString(rawValue(category));
}

QString tipTitle() { return QStringLiteral("Works in Files"); }

QString tipSubtitle(bool menuEnabled) {
    return menuEnabled ? QStringLiteral("Right-click any file") : QStringLiteral("Menu is off · turn it on");
}

QString tipHelp(bool menuEnabled) {
    return menuEnabled ? QStringLiteral("Set up the Files right-click menu")
                       : QStringLiteral("Turn on the Files menu in Settings");
}

QString settingsTitle() { return QStringLiteral("Settings"); }
QString settingsKeys() { return QStringLiteral("Ctrl+,"); }
QString settingsHelp() { return QStringLiteral("Settings (Ctrl+,)"); }

}  // namespace quarrix::ToolSidebarModel
