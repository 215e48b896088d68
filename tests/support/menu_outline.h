// A built file-manager menu as one line, for comparing menus in tests: entries by title, titled
// groups as "Title[entry, entry]", separated by " | ".
#pragma once

#include <string>

#include "extension/menu_builder.h"

namespace quarrix {

inline std::string outline(const MenuNode& node) {
    std::string text;
    for (const auto& child : node.children) {
        if (!text.empty()) text += " | ";
        text += child.title;
        if (child.children.empty()) continue;
        text += "[";
        for (std::size_t i = 0; i < child.children.size(); ++i) text += (i ? ", " : "") + child.children[i].title;
        text += "]";
    }
    return text;
}

}  // namespace quarrix
