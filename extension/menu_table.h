// The fixed content of Quarrix's menu in the file manager: 19 groups of entries, each entry naming
// a tool (or "open"), an optional setting and its title, plus the closing "Open in Quarrix…"
// entry. The table is built from the catalog the application uses, so the menu sends exactly the
// raw values and setting words the application's tool link reader accepts. Plain C++: it runs
// inside the file manager's process.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "catalog/tool.h"

namespace quarrix {

// For which kind of selected files a group is shown.
enum class MenuSection { Image, Pdf, Any, Document, Markdown, Lottie, Svg, Video, Audio, Gif };

struct MenuEntry {
    std::string title;
    std::string action;                  // a tool's raw value, or "open"
    std::optional<std::string> setting;  // a target format, a rotation…
};

struct MenuGroup {
    MenuSection section;
    std::optional<std::string> title;  // present: the entries form a submenu under this title
    std::optional<Tool> icon;          // the tool whose symbol stands for a titled group
    std::vector<MenuEntry> entries;
};

// The 19 groups in menu order.
const std::vector<MenuGroup>& menuGroups();

// The entries of all groups in table order, then the open entry: 46 in all.
const std::vector<MenuEntry>& menuEntries();

// The tag an entry's item carries: the index in menuEntries() of the first entry with the same
// action and setting. Two entries that send the same request share a tag ("Markdown to Plain
// Text" carries the tag of "Convert to Markdown"), so no item carries the tag 27.
int menuTag(const MenuEntry& entry);

// The tool link for the entry with this tag and these files; nothing for a tag outside the table
// or an empty list of files.
std::optional<std::string> menuLink(int tag, const std::vector<std::filesystem::path>& paths);

}  // namespace quarrix
