#include "convert/documents/markdown/markdown_blocks.h"

#include "convert/documents/markdown/list_markers.h"
#include "convert/documents/markdown/markdown_escapes.h"
#include "convert/documents/markdown/text_lines.h"
#include "platform/text/unicode_characters.h"

namespace quarrix::MarkdownOps {

namespace {

// A heading's plain text escaped; a closing run of "#" after a blank would be taken for the
// heading's optional closing sequence and dropped.
std::string headingText(std::string_view text) {
    std::string out = escapeText(text, {});
    std::size_t hashes = 0;
    while (hashes < out.size() && out[out.size() - hashes - 1] == '#') ++hashes;
    if (hashes > 0 && (hashes == out.size() || out[out.size() - hashes - 1] == ' ')) out.insert(out.size() - hashes, 1, '\\');
    return out;
}

// The width of each open list item's marker, outermost first: a nested item is indented by its
// parents' markers, so that a bullet under "1. " stands three columns in and stays inside it.
using MarkerWidths = std::vector<std::size_t>;

std::size_t markerWidth(const Item& item) { return item.isOrdered ? 3 : 2; }

void writeBlock(std::string& out, const Block& block, MarkerWidths& widths) {
    if (const auto* heading = std::get_if<Heading>(&block)) {
        out.append(static_cast<std::size_t>(heading->level), '#');
        out += ' ';
        out += headingText(heading->text);
        out += heading->noteMarks;
    } else if (const auto* item = std::get_if<Item>(&block)) {
        const auto level = static_cast<std::size_t>(std::max(item->level, 0));
        // A level without an item of its own above takes this item's width.
        widths.resize(level, markerWidth(*item));
        std::size_t indent = 0;
        for (const std::size_t width : widths) indent += width;
        widths.push_back(markerWidth(*item));
        out.append(indent, ' ');
        out += item->isOrdered ? "1. " : "- ";
        // Later lines of the item (a code block's, a hard break's) stand under its text.
        const std::string continuation = "\n" + std::string(indent + markerWidth(*item), ' ');
        std::string_view text = item->text;
        for (std::size_t end; (end = text.find('\n')) != std::string_view::npos; text.remove_prefix(end + 1)) {
            out += text.substr(0, end);
            out += continuation;
        }
        out += text;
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
    MarkerWidths widths;
    for (std::size_t index = 0; index < blocks.size(); ++index) {
        if (index > 0) out += separator(blocks[index - 1], blocks[index]);
        if (!std::holds_alternative<Item>(blocks[index])) widths.clear();
        writeBlock(out, blocks[index], widths);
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
                blocks.push_back(Item{0, false, escapeText(trimmed.substr(markerEnd), {true, false, false})});
                continue;
            }
        }
        if (hasPending) pending += '\n';
        pending += escapeText(trimmed, {true, false, false});
        hasPending = true;
    }
    endParagraph();
    return blocks;
}

}  // namespace quarrix::MarkdownOps
