// Which groups of the menu suit a selection, and the menu itself as a plain tree of titles and
// tags, ready for any file manager's menu objects. Only names and the file manager's folder flag
// are looked at; nothing is read from disk, since this runs on the file manager's interface
// thread at every right-click.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "extension/menu_table.h"

namespace quarrix {

struct SelectedItem {
    std::string_view path;
    bool isDirectory = false;
};

// One flag per kind of selected file; a section is shown when its flags say so.
struct SectionFlags {
    bool image = false, pdf = false, svg = false, video = false, audio = false, gif = false, lottie = false,
         markdown = false, document = false;

    bool any() const { return image || pdf || svg || video || audio || gif || lottie || markdown || document; }
    bool shows(MenuSection section) const;
    bool operator==(const SectionFlags&) const = default;
};

// A folder, or a file without an extension, could hold anything: it sets every flag. Otherwise
// each flag is set by at least one file of its kind, told apart by the catalog's file kinds.
SectionFlags sectionFlags(std::span<const SelectedItem> items);

// A node of the built menu: an entry (tag ≥ 0, no children) or a titled submenu (tag -1).
struct MenuNode {
    std::string title;
    int tag = -1;
    std::optional<Tool> icon;  // the tool a titled group shows; none for entries and the root
    std::vector<MenuNode> children;
};

// The "Quarrix" item with its submenu: the shown groups in table order (titled groups as
// submenus, untitled ones inline), then "Open in Quarrix…". Nothing when no section applies,
// which includes an empty selection.
std::optional<MenuNode> buildMenu(std::span<const SelectedItem> items);

}  // namespace quarrix
