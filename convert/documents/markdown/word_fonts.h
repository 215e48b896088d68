// What the word-processor readers share about fonts.
#pragma once

#include <string_view>

namespace quarrix::MarkdownOps {

// Whether a font family of that name sets every character in the same width ("Courier New",
// "Consolas", "DejaVu Sans Mono"…), which the Markdown writes as code.
bool isMonospaceFamily(std::string_view family);

}  // namespace quarrix::MarkdownOps
