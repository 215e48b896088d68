/*
 * Describes the editor's tools in one constant table and answers lookups against it, by enum value
 * or by raw string. The table is built on the first call of allModes and lives until the program
 * ends, so references into it stay valid.
 */
#include "editor/editor_mode.h"

namespace quarrix::editor {

namespace {
constexpr pdf::Color black{0, 0, 0, 1};
constexpr pdf::Color signatureBlue{0.10, 0.16, 0.42, 1};
constexpr pdf::Color systemYellow{1.0, 0.8, 0.0, 1};
constexpr pdf::Color systemRed{1.0, 0.231, 0.188, 1};
}  // namespace

// Rows must stand in the order of the Mode enum, because modeInfo uses the enum's number as the
// index: Mode::Draw is 6 and reads the seventh row.
const std::array<ModeInfo, 9>& allModes() {
    static const std::array<ModeInfo, 9> modes{{
        {Mode::Select, "select", "Select", "cursorarrow", false, false, false, black,
         "Select words, then Edit Text to change them. Click an edit to move it; Delete removes it."},
        {Mode::Text, "text", "Text", "textformat", false, false, true, black,
         "Click where the text should go. Double-click a text box to change it."},
        {Mode::Sign, "sign", "Sign", "signature", false, false, true, signatureBlue,
         "Click where your signature goes. The signature button above changes it or makes a new one."},
        {Mode::Highlight, "highlight", "Highlight", "highlighter", true, false, true, systemYellow,
         "Select text to highlight it."},
        {Mode::Underline, "underline", "Underline", "underline", true, false, true, systemRed,
         "Select text to underline it."},
        {Mode::StrikeOut, "strikeOut", "Strike", "strikethrough", true, false, true, systemRed,
         "Select text to strike it through."},
        {Mode::Draw, "draw", "Draw", "pencil.tip", false, true, true, systemRed, "Drag to draw freehand."},
        {Mode::Rectangle, "rectangle", "Box", "rectangle", false, true, true, systemRed, "Drag to draw a box."},
        {Mode::WhiteOut, "whiteOut", "White-out", "eraser", false, true, false, black,
         "Drag over anything to cover it in white. Add text on top to replace it."},
    }};
    return modes;
}

const ModeInfo& modeInfo(Mode mode) { return allModes()[static_cast<size_t>(mode)]; }

// The match is exact, upper and lower case included: "strikeOut" finds StrikeOut, while
// "strikeout" or the title "Strike" gives nothing.
std::optional<Mode> modeFromRawValue(std::string_view rawValue) {
    for (const ModeInfo& info : allModes())
        if (info.rawValue == rawValue) return info.mode;
    return std::nullopt;
}

// Modes other than Underline and StrikeOut fall through to Highlight, so a caller has to test
// marksText first, as setMode does.
pdf::MarkKind textMarkKind(Mode mode) {
    if (mode == Mode::Underline) return pdf::MarkKind::Underline;
    if (mode == Mode::StrikeOut) return pdf::MarkKind::StrikeOut;
    return pdf::MarkKind::Highlight;
}

}  // namespace quarrix::editor
