// What the word-processor readers share: fonts, link fields and their parts' sources.
#pragma once

#include "convert/documents/markdown/styled_text.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quarrix::MarkdownOps {

// Hands a package part's bytes to `sink` piece by piece, in order: a part being inflated need not
// be held whole.
using PartSource = std::function<void(const std::function<void(std::string_view)>& sink)>;

// Character formatting as a style sheet gives it: each field unset until some level sets it, so
// that a style applied over its parent changes only what it names.
struct CharacterStyle {
    std::optional<bool> bold, italic, strike, monospace, underline;
    std::optional<double> size;

    void apply(const CharacterStyle& over) {
        if (over.bold) bold = over.bold;
        if (over.italic) italic = over.italic;
        if (over.strike) strike = over.strike;
        if (over.monospace) monospace = over.monospace;
        if (over.underline) underline = over.underline;
        if (over.size) size = over.size;
    }
};

// A run of `text` set in `style`; what the style leaves unset is plain, at `defaultSize` points.
StyledRun styledRun(std::string text, const CharacterStyle& style, double defaultSize, std::optional<std::string> link,
                    std::shared_ptr<const ParagraphStyle> paragraph);

// The cell of a table's paragraph at `row` and `column`: a cell of its own in a table of the body;
// in a table nested in another table's cell, that outer cell with the place in the nested table
// marked (in tables nested deeper, the place of the outermost nested cell they stand in, with
// their own places kept as `deeper`).
ParagraphStyle::Cell cellOf(const std::optional<ParagraphStyle::Cell>& outer, std::size_t table, std::size_t row,
                            std::size_t column);

// A decimal integer attribute value, or none when it is absent or not a number.
std::optional<int> integerValue(const std::string* text);

// Whether a font family of that name sets every character in the same width ("Courier New",
// "Consolas", "DejaVu Sans Mono"…), which the Markdown writes as code.
bool isMonospaceFamily(std::string_view family);

// The target of a HYPERLINK field instruction: ‘HYPERLINK "https://…"’; with ‘\l "x"’, the place
// x in that page ("https://…#x"), or "#x" in this document when no address is given. None for any
// other field.
std::optional<std::string> hyperlinkTarget(std::string_view instruction);

// The level of a heading style by its name, "heading 2" → 2 as Word and LibreOffice name them
// (letter case ignored); 0 for any other name.
int headingLevelOfStyleName(std::string_view name);

// Whether a paragraph style of that name is meant for code: "Source Code", "HTML Preformatted",
// "Preformatted Text", "Code Block"; letter case, blanks and OpenDocument's "_20_" ignored.
bool isCodeStyleName(std::string_view name);

}  // namespace quarrix::MarkdownOps
