// What the word-processor readers share: fonts and link fields.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quarrix::MarkdownOps {

// Whether a font family of that name sets every character in the same width ("Courier New",
// "Consolas", "DejaVu Sans Mono"…), which the Markdown writes as code.
bool isMonospaceFamily(std::string_view family);

// The target of a HYPERLINK field instruction: ‘HYPERLINK "https://…"’, or ‘HYPERLINK \l "x"’
// for a place in the document, which becomes "#x". None for any other field.
std::optional<std::string> hyperlinkTarget(std::string_view instruction);

}  // namespace quarrix::MarkdownOps
