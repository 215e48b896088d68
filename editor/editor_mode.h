// The editor's nine tools, in toolbar order, with what each one does and shows.
#pragma once

#include "platform/pdf/pdf_markup.h"

#include <array>
#include <optional>
#include <string_view>

namespace quarrix::editor {

enum class Mode { Select, Text, Sign, Highlight, Underline, StrikeOut, Draw, Rectangle, WhiteOut };

struct ModeInfo {
    Mode mode;
    std::string_view rawValue;
    std::string_view title;
    std::string_view symbol;
    bool marksText;
    bool drags;
    bool hasColor;
    pdf::Color defaultColor;
    std::string_view hint;
};

const std::array<ModeInfo, 9>& allModes();
const ModeInfo& modeInfo(Mode mode);
std::optional<Mode> modeFromRawValue(std::string_view rawValue);
// The annotation kind that marking text in this mode makes.
pdf::MarkKind textMarkKind(Mode mode);

}  // namespace quarrix::editor
