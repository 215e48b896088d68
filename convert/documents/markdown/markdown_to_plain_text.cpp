#include "convert/documents/markdown/markdown_to_plain_text.h"

#include "convert/documents/markdown/inline_markdown_reader.h"
#include "convert/documents/markdown/line_rewrites.h"
#include "convert/documents/markdown/text_lines.h"
#include "platform/text/unicode_characters.h"

namespace quarrix::MarkdownOps {

namespace {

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
        const std::string text = trimmed.starts_with('|') ? tableRowText(trimmed) : std::string(line);
        keep(inlineMarkdownText(rewriteLine(text)));
    }
    std::string result(text::trimWhiteSpace(collapseBlankLines(joined)));
    if (!result.empty()) result += '\n';
    return result;
}

}  // namespace quarrix::MarkdownOps
