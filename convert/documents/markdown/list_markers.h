// Recognising list markers at the start of a line: bullet glyphs, numbers, letters and Roman
// numerals followed by "." or ")", and tab-separated numbers, as word processors and PDF text
// write them.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace quarrix::MarkdownOps {

// One of the fourteen characters that open a bullet line ("•", "◦", "▪", "–", "-", "*", …).
bool isBulletGlyph(char32_t character);

// The length, in UTF-16 code units, of the list marker (with its leading and trailing blanks) at
// the start of `text`, or nothing when `text` does not open with one.
std::optional<std::size_t> listMarkerLength(std::string_view text);

}  // namespace quarrix::MarkdownOps
