/*
 * Recognises fixed-width fonts by searching the family name, its ASCII letters lowered first, for
 * a short list of known fragments.
 */
#include "convert/documents/markdown/word_fonts.h"

#include <algorithm>
#include <array>
#include <string>

namespace quarrix::MarkdownOps {

bool isMonospaceFamily(std::string_view family) {
    std::string lower(family);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c | 0x20 : c); });
    static constexpr std::array<std::string_view, 8> names = {"courier", "consolas", "menlo",       "monaco",
                                                              "mono",    "fixedsys", "lucida console", "typewriter"};
    // The fragment may stand anywhere: "DejaVu Sans Mono" matches through "mono", while an empty
    // name matches nothing.
    return std::any_of(names.begin(), names.end(), [&](std::string_view name) { return lower.find(name) != std::string::npos; });
}

}  // namespace quarrix::MarkdownOps
