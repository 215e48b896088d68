#include "convert/documents/markdown/markdown_blocks.h"

#include "convert/documents/markdown/list_markers.h"
#include "convert/documents/markdown/text_lines.h"
#include "platform/text/unicode_characters.h"

namespace quarrix::MarkdownOps {

namespace {

void writeBlock(std::string& out, const Block& block) {
    if (const auto* heading = std::get_if<Heading>(&block)) {
        out.append(static_cast<std::size_t>(heading->level), '#');
        out += ' ';
        out += heading->text;
    } else if (const auto* item = std::get_if<Item>(&block)) {
        const auto level = static_cast<std::size_t>(std::max(item->level, 0));
        out.append(level * (item->isOrdered ? 3 : 2), ' ');
        out += item->isOrdered ? "1. " : "- ";
        out += item->text;
    } else if (const auto* paragraph = std::get_if<Paragraph>(&block)) {
        out += paragraph->text;
    } else {
        out += std::get<Raw>(block).text;
    }
}

std::string_view separator(const Block& previous, const Block& next) {
    const auto* before = std::get_if<Item>(&previous);
    const auto* after = std::get_if<Item>(&next);
    if (!before || !after) return "\n\n";
    // Two lists of different kinds at one level must not run together into one list.
    if (before->isOrdered != after->isOrdered && before->level == after->level) return "\n\n";
    return "\n";
}

}  // namespace

std::string assemble(const std::vector<Block>& blocks) {
    std::string out;
    for (std::size_t index = 0; index < blocks.size(); ++index) {
        if (index > 0) out += separator(blocks[index - 1], blocks[index]);
        writeBlock(out, blocks[index]);
    }
    if (!out.empty()) out += '\n';
    return out;
}

std::vector<Block> plainBlocks(std::string_view text) {
    std::vector<Block> blocks;
    std::string pending;
    bool hasPending = false;
    const auto endParagraph = [&] {
        if (hasPending) blocks.push_back(Paragraph{std::move(pending)});
        pending.clear();
        hasPending = false;
    };
    const std::string normalized = normalizeLineBreaks(text);
    for (const std::string_view line : splitLines(normalized)) {
        const std::string_view trimmed = trimBlanks(line);
        if (trimmed.empty()) {
            endParagraph();
            continue;
        }
        std::size_t position = 0;
        if (isBulletGlyph(text::nextCodePoint(trimmed, position))) {
            if (const auto markerLength = listMarkerLength(trimmed)) {
                endParagraph();
                const auto markerEnd = text::utf8Offset(trimmed, *markerLength);
                blocks.push_back(Item{0, false, std::string(trimmed.substr(markerEnd))});
                continue;
            }
        }
        if (hasPending) pending += '\n';
        pending += trimmed;
        hasPending = true;
    }
    endParagraph();
    return blocks;
}

}  // namespace quarrix::MarkdownOps
