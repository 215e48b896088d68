// The block model of a Markdown document, filled by the document readers (plain text here; PDF
// and rich text elsewhere), and the one writer that prints it. Block texts other than headings are
// already Markdown: the writer adds only the block markers and the blank lines between blocks.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quarrix::MarkdownOps {

struct Heading {
    int level = 1;  // 1 to 6
    std::string text;  // plain text: the writer escapes it
    std::string noteMarks{};  // Markdown written after the text: "[^1]"…
};
struct Paragraph {
    std::string text;
};
struct Item {
    int level = 0;  // nesting, from 0
    bool isOrdered = false;
    std::string text;
};
// Written unchanged (tables).
struct Raw {
    std::string text;
};

using Block = std::variant<Heading, Paragraph, Item, Raw>;

// Markdown text of the blocks: one blank line between blocks, a single line feed between list
// items (a blank line where a numbered and an unnumbered list meet at the same level), and one
// final line feed; no blocks give the empty string. Numbered items are written "1. ", the others
// "- ", each nested item indented by the widths of its parents' markers.
std::string assemble(const std::vector<Block>& blocks);

// Plain text to blocks: paragraphs at blank lines, a line opening with a bullet glyph becomes a
// list item. The text is escaped, so that what looks like markup ("<tag>", "*", "# " at a line's
// start) reads as the characters it is.
std::vector<Block> plainBlocks(std::string_view text);

}  // namespace quarrix::MarkdownOps
