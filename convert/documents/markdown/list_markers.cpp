#include "convert/documents/markdown/list_markers.h"

#include "platform/text/unicode_characters.h"
#include "platform/text/unicode_regex.h"

#include <array>

namespace quarrix::MarkdownOps {

bool isBulletGlyph(char32_t character) {
    static constexpr std::array<char32_t, 14> glyphs = {U'•', U'◦', U'▪', U'▫', U'●', U'○', U'■',
                                                        U'□', U'–', U'—', U'·', U'-', U'*', U'+'};
    for (const char32_t glyph : glyphs) {
        if (glyph == character) return true;
    }
    return false;
}

std::optional<std::size_t> listMarkerLength(std::string_view text) {
    static const text::Regex pattern(
        "^[ \\t]*(?:(?:[•◦▪▫●○■□–—·\\-*+]|\\(?\\d{1,3}[.)]|\\(?[a-zA-Z][.)]|[ivxlcdmIVXLCDM]{1,5}[.)])[ \\t]+|\\d{1,3}\\t+)");
    const auto match = pattern.search(text);
    if (!match) return std::nullopt;
    return text::utf16Length(text.substr(match->begin(), match->end() - match->begin()));
}

}  // namespace quarrix::MarkdownOps
