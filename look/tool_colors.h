// The fixed tint of each tool and the tag colour and short label of each tool group. Unlike the
// palette tokens these never change with the theme: a tool keeps its colour everywhere it
// appears (its icon chip in every window, the notification artwork).
#pragma once

#include "catalog/tool.h"

#include <QColor>

#include <string_view>

namespace quarrix {

QColor toolColor(Tool tool);
QColor tagColor(ToolCategory category);
// The group's label in notification texts and on recent-job cards ("Image", "PDF"…).
std::string_view shortName(ToolCategory category);

}  // namespace quarrix
