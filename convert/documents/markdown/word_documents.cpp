#include "convert/documents/markdown/word_documents.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string>

namespace quarrix::MarkdownOps {

bool isMonospaceFamily(std::string_view family) {
    std::string lower(family);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c | 0x20 : c); });
    static constexpr std::array<std::string_view, 8> names = {"courier", "consolas", "menlo",       "monaco",
                                                              "mono",    "fixedsys", "lucida console", "typewriter"};
    return std::any_of(names.begin(), names.end(), [&](std::string_view name) { return lower.find(name) != std::string::npos; });
}

StyledRun styledRun(std::string text, const CharacterStyle& style, double defaultSize, std::optional<std::string> link,
                    std::shared_ptr<const ParagraphStyle> paragraph) {
    StyledRun run;
    run.text = std::move(text);
    run.font = FontTraits{style.size.value_or(defaultSize), style.bold.value_or(false), style.italic.value_or(false),
                          style.monospace.value_or(false)};
    if (style.strike.value_or(false)) run.strikethrough = 1;
    run.link = std::move(link);
    run.isUnderlined = style.underline.value_or(false);
    run.paragraph = std::move(paragraph);
    return run;
}

std::optional<int> integerValue(const std::string* text) {
    if (!text) return std::nullopt;
    int value = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error != std::errc() || end == text->data()) return std::nullopt;
    return value;
}

std::optional<std::string> hyperlinkTarget(std::string_view instruction) {
    const auto start = instruction.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos || !instruction.substr(start).starts_with("HYPERLINK")) return std::nullopt;
    const bool isAnchor = instruction.find("\\l") != std::string_view::npos;
    const auto open = instruction.find('"');
    if (open == std::string_view::npos) return std::nullopt;
    const auto close = instruction.find('"', open + 1);
    if (close == std::string_view::npos) return std::nullopt;
    return (isAnchor ? "#" : "") + std::string(instruction.substr(open + 1, close - open - 1));
}

ParagraphStyle::Cell cellOf(const std::optional<ParagraphStyle::Cell>& outer, std::size_t table, std::size_t row,
                            std::size_t column) {
    if (!outer) return {table, row, column, std::nullopt};
    ParagraphStyle::Cell cell = *outer;
    if (!cell.nested) cell.nested = ParagraphStyle::Cell::Nested{table, row, column};
    return cell;
}

}  // namespace quarrix::MarkdownOps
