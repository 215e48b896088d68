#include "convert/documents/markdown/markdown_to_plain_text.h"

#include "convert/documents/markdown/inline_markdown_reader.h"
#include "convert/documents/markdown/text_lines.h"
#include "platform/text/unicode_characters.h"
#include "platform/text/unicode_regex.h"

#include <array>
#include <utility>

namespace quarrix::MarkdownOps {

namespace {

struct Rewrite {
    text::Regex pattern;
    std::string_view replacement;
};

// Applied to every line outside code fences, in this order.
const std::array<Rewrite, 10>& rewrites() {
    static const std::array<Rewrite, 10> table = {{
        {text::Regex("^\\s{0,3}#{1,6}\\s+"), ""},
        {text::Regex("\\s+#+\\s*$"), ""},
        {text::Regex("^(\\s*)>\\s?"), "$1"},
        {text::Regex("^(\\s*)[-*+]\\s+\\[[xX]\\]\\s+"), "$1☑ "},
        {text::Regex("^(\\s*)[-*+]\\s+\\[ \\]\\s+"), "$1☐ "},
        {text::Regex("^(\\s*)[-*+]\\s+"), "$1• "},
        {text::Regex("!\\[([^\\]]*)\\]\\([^)]*\\)"), "$1"},
        {text::Regex("\\[([^\\]]+)\\]\\(([^)\\s]+)(?:\\s+\"[^\"]*\")?\\)"), "$1 ($2)"},
        {text::Regex("<(https?://[^>]+)>"), "$1"},
        {text::Regex("<[^>]+>"), ""},
    }};
    return table;
}

bool isTableDelimiter(std::string_view trimmed) {
    static const text::Regex pattern("^\\|?\\s*:?-{3,}:?\\s*(\\|\\s*:?-{3,}:?\\s*)*\\|?$");
    return trimmed.find('|') != std::string_view::npos && pattern.contains(trimmed);
}

bool isHorizontalRule(std::string_view trimmed) {
    static const text::Regex pattern("^([-*_])(\\s*\\1){2,}$");
    return pattern.contains(trimmed);
}

std::string tableRowText(std::string_view trimmed) {
    const auto begin = trimmed.find_first_not_of('|');
    if (begin == std::string_view::npos) return {};
    const auto end = trimmed.find_last_not_of('|');
    const auto inner = trimmed.substr(begin, end - begin + 1);
    std::string out;
    std::size_t start = 0;
    while (true) {
        const auto bar = inner.find('|', start);
        if (start > 0) out += '\t';
        out += trimBlanks(inner.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
        if (bar == std::string_view::npos) break;
        start = bar + 1;
    }
    return out;
}

}  // namespace

std::string toPlainText(std::string_view markdown) {
    const std::string normalized = normalizeLineBreaks(markdown);
    std::string joined;
    joined.reserve(normalized.size());
    bool isInFence = false;
    bool isFirstLine = true;
    const auto keep = [&](std::string_view line) {
        if (!isFirstLine) joined += '\n';
        joined += line;
        isFirstLine = false;
    };
    for (const std::string_view line : splitLines(normalized)) {
        const std::string_view trimmed = trimBlanks(line);
        if (trimmed.starts_with("```") || trimmed.starts_with("~~~")) {
            isInFence = !isInFence;
            continue;
        }
        if (isInFence) {
            keep(line);
            continue;
        }
        if (isTableDelimiter(trimmed)) continue;
        if (isHorizontalRule(trimmed)) {
            keep("");
            continue;
        }
        std::string text = trimmed.starts_with('|') ? tableRowText(trimmed) : std::string(line);
        for (const auto& rewrite : rewrites()) text = rewrite.pattern.replaceAll(text, rewrite.replacement);
        keep(inlineMarkdownText(text));
    }
    std::string result(text::trimWhiteSpace(collapseBlankLines(joined)));
    if (!result.empty()) result += '\n';
    return result;
}

}  // namespace quarrix::MarkdownOps
