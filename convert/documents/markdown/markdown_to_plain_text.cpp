#include "convert/documents/markdown/markdown_to_plain_text.h"

#include "convert/documents/markdown/gfm_tables.h"
#include "convert/documents/markdown/html_entities.h"
#include "convert/documents/markdown/inline_markdown_reader.h"
#include "convert/documents/markdown/line_rewrites.h"
#include "convert/documents/markdown/reference_links.h"
#include "convert/documents/markdown/text_lines.h"
#include "platform/text/unicode_characters.h"

#include <algorithm>
#include <array>
#include <optional>

namespace quarrix::MarkdownOps {

namespace {

constexpr std::size_t none = std::string_view::npos;

// A table row as a line of text: its cells parted by tabs, padded or cut to `columns` when the
// row belongs to a table of that width.
std::string tableRowText(std::string_view trimmed, std::optional<std::size_t> columns = std::nullopt) {
    auto cells = tableCells(trimmed);
    if (columns) cells.resize(*columns);
    std::string out;
    for (std::size_t index = 0; index < cells.size(); ++index) {
        if (index > 0) out += '\t';
        out += cells[index];
    }
    return out;
}

struct Table {
    std::size_t columns = 0;
    std::size_t quoteDepth = 0;
};

// The line without its quote markers ("> ", ">", each after up to three spaces), and how many;
// no more than `most` of them.
std::pair<std::string_view, std::size_t> withoutQuoteMarkers(std::string_view line,
                                                             std::size_t most = std::string_view::npos) {
    std::size_t depth = 0;
    while (depth < most) {
        std::size_t position = 0;
        while (position < line.size() && position < 3 && line[position] == ' ') ++position;
        if (position >= line.size() || line[position] != '>') return {line, depth};
        ++depth;
        ++position;
        if (position < line.size() && (line[position] == ' ' || line[position] == '\t')) ++position;
        line.remove_prefix(position);
    }
    return {line, depth};
}

// The column at which a line's text starts, tabs counted to the next multiple of four.
std::size_t indentColumns(std::string_view line) {
    std::size_t columns = 0;
    for (const char c : line) {
        if (c == ' ') {
            ++columns;
        } else if (c == '\t') {
            columns += 4 - columns % 4;
        } else {
            break;
        }
    }
    return columns;
}

// The line with `columns` columns of indentation removed (fewer when it has fewer).
std::string_view withoutIndent(std::string_view line, std::size_t columns) {
    std::size_t position = 0;
    std::size_t column = 0;
    while (position < line.size() && column < columns && (line[position] == ' ' || line[position] == '\t')) {
        column += line[position] == '\t' ? 4 - column % 4 : 1;
        ++position;
    }
    return line.substr(position);
}

// The length of a list marker at the start of `text` ("- ", "* ", "+ ", "1. ", "12) ") with the
// blanks after it, or 0.
std::size_t listMarkerEnd(std::string_view text) {
    std::size_t position = 0;
    if (!text.empty() && (text[0] == '-' || text[0] == '*' || text[0] == '+')) {
        position = 1;
    } else {
        while (position < text.size() && position < 9 && text[position] >= '0' && text[position] <= '9') ++position;
        if (position == 0 || position >= text.size() || (text[position] != '.' && text[position] != ')')) return 0;
        ++position;
    }
    if (position < text.size() && text[position] != ' ' && text[position] != '\t') return 0;
    while (position < text.size() && (text[position] == ' ' || text[position] == '\t')) ++position;
    return position;
}

struct Fence {
    char mark = '`';
    std::size_t length = 0;
    std::size_t indent = 0;      // the opening fence's indentation, removed from its lines
    std::size_t quoteDepth = 0;  // the quotes it stands in
};

// An opening fence at the start of `text` (three or more "`" or "~"; a backquote fence's info
// string may hold no backquote).
std::optional<Fence> openingFence(std::string_view text) {
    if (text.empty() || (text[0] != '`' && text[0] != '~')) return std::nullopt;
    const char mark = text[0];
    std::size_t length = 0;
    while (length < text.size() && text[length] == mark) ++length;
    if (length < 3) return std::nullopt;
    if (mark == '`' && text.find('`', length) != none) return std::nullopt;
    return Fence{mark, length, 0, 0};
}

bool isClosingFence(std::string_view trimmed, const Fence& fence) {
    std::size_t length = 0;
    while (length < trimmed.size() && trimmed[length] == fence.mark) ++length;
    return length >= fence.length && length == trimmed.size();
}

bool isRunOf(std::string_view trimmed, char c) { return !trimmed.empty() && trimmed.find_first_not_of(c) == none; }

// A heading of nothing but its markers: "#", "### ###".
bool isEmptyHeading(std::string_view trimmed) {
    const std::size_t hashes = trimmed.find_first_not_of('#');
    if (hashes == 0 || (hashes == none ? trimmed.size() : hashes) > 6) return false;
    if (hashes == none) return true;
    if (trimmed[hashes] != ' ' && trimmed[hashes] != '\t') return false;
    return isRunOf(trimBlanks(trimmed.substr(hashes)), '#');
}

std::string lowercased(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c | 0x20 : c); });
    return out;
}

// A block of raw HTML: its lines are HTML, not Markdown, and show their text without the tags.
struct HtmlBlock {
    std::string end;  // the text whose line ends the block; empty: a blank line ends it
};

// Where an HTML block starts, as Markdown reads it: a line (indented less than four columns)
// opening with <pre>, <script>, <style> or <textarea>, a comment, a processing instruction, a
// declaration, CDATA, a block-level tag, or any other complete tag alone on its line (which
// cannot interrupt a paragraph).
std::optional<HtmlBlock> htmlBlockStart(std::string_view trimmed, bool isInParagraph) {
    if (!trimmed.starts_with('<')) return std::nullopt;
    const std::string lower = lowercased(trimmed.substr(0, 12));
    const auto endsName = [&](std::size_t length) {
        return lower.size() == length || lower[length] == ' ' || lower[length] == '\t' || lower[length] == '>';
    };
    for (const char* name : {"pre", "script", "style", "textarea"}) {
        const std::size_t length = std::char_traits<char>::length(name);
        if (lower.compare(1, length, name) == 0 && (trimmed.size() == length + 1 || endsName(length + 1)))
            return HtmlBlock{"</" + std::string(name) + ">"};
    }
    if (lower.starts_with("<!--")) return HtmlBlock{"-->"};
    if (lower.starts_with("<?")) return HtmlBlock{"?>"};
    if (lower.starts_with("<![cdata[")) return HtmlBlock{"]]>"};
    if (lower.size() > 2 && lower[1] == '!' && lower[2] >= 'a' && lower[2] <= 'z') return HtmlBlock{">"};
    static constexpr std::array<std::string_view, 62> blockNames = {
        "address", "article", "aside", "base", "basefont", "blockquote", "body", "caption", "center", "col",
        "colgroup", "dd", "details", "dialog", "dir", "div", "dl", "dt", "fieldset", "figcaption", "figure",
        "footer", "form", "frame", "frameset", "h1", "h2", "h3", "h4", "h5", "h6", "head", "header", "hr", "html",
        "iframe", "legend", "li", "link", "main", "menu", "menuitem", "nav", "noframes", "ol", "optgroup",
        "option", "p", "param", "search", "section", "summary", "table", "tbody", "td", "tfoot", "th", "thead",
        "title", "tr", "track", "ul"};
    const std::size_t nameStart = trimmed.size() > 1 && trimmed[1] == '/' ? 2 : 1;
    std::size_t nameEnd = nameStart;
    while (nameEnd < trimmed.size() && nameEnd < 12 &&
           ((lower[nameEnd] >= 'a' && lower[nameEnd] <= 'z') || (lower[nameEnd] >= '0' && lower[nameEnd] <= '9')))
        ++nameEnd;
    const std::string_view name = std::string_view(lower).substr(nameStart, nameEnd - nameStart);
    const bool isBlockName = std::find(blockNames.begin(), blockNames.end(), name) != blockNames.end();
    if (isBlockName && (nameEnd == trimmed.size() || trimmed[nameEnd] == ' ' || trimmed[nameEnd] == '\t' ||
                        trimmed[nameEnd] == '>' || trimmed.substr(nameEnd).starts_with("/>")))
        return HtmlBlock{};
    if (!isInParagraph && trimmed[1] != '!' && trimmed[1] != '?') {
        const std::size_t end = htmlTagEnd(trimmed);
        if (end != std::string_view::npos && trimBlanks(trimmed.substr(end)).empty()) return HtmlBlock{};
    }
    return std::nullopt;
}

bool endsHtmlBlock(std::string_view line, const HtmlBlock& block) {
    return !block.end.empty() && lowercased(line).find(block.end) != std::string::npos;
}

class PlainTextWriter {
public:
    explicit PlainTextWriter(const ReferenceLinks& references) : m_references(references) {}

    void keep(std::string_view line) {
        if (!m_isFirstLine) m_text += '\n';
        m_text += line;
        m_isFirstLine = false;
    }

    // A line of an HTML block. A tag may run over several lines of the block ("<table class=t"
    // then "border=1>"), so the block's text shows only once the block has ended.
    void addHtmlLine(std::string_view line) {
        if (m_hasHtmlBlock) m_htmlBlock += '\n';
        m_htmlBlock += line;
        m_hasHtmlBlock = true;
    }

    void endHtmlBlock() {
        if (!m_hasHtmlBlock) return;
        const std::string shown = decodeEntities(removeHtmlTags(m_htmlBlock));
        m_htmlBlock.clear();
        m_hasHtmlBlock = false;
        for (const std::string_view line : splitLines(shown)) keep(line);
    }

    // A line of a paragraph, its block markers already rewritten; inline markup may span lines.
    void addParagraphLine(std::string line) { m_paragraph.push_back(std::move(line)); }
    bool hasParagraph() const { return !m_paragraph.empty(); }

    void endParagraph() {
        if (m_paragraph.empty()) return;
        std::string joined;
        for (std::size_t index = 0; index < m_paragraph.size(); ++index) {
            std::string_view line = m_paragraph[index];
            if (index + 1 < m_paragraph.size()) {
                // A backslash at the end of a line inside a paragraph is a line break.
                std::size_t backslashes = 0;
                while (backslashes < line.size() && line[line.size() - backslashes - 1] == '\\') ++backslashes;
                if (backslashes % 2 == 1) line.remove_suffix(1);
            }
            if (index > 0) joined += '\n';
            joined += line;
        }
        m_paragraph.clear();
        const std::string plain = inlineMarkdownText(joined, &m_references);
        for (const std::string_view line : splitLines(plain)) keep(line);
    }

    std::string finish() {
        endHtmlBlock();
        endParagraph();
        std::string result(text::trimWhiteSpace(collapseBlankLines(m_text)));
        if (!result.empty()) result += '\n';
        return result;
    }

private:
    const ReferenceLinks& m_references;
    std::string m_text;
    bool m_isFirstLine = true;
    std::vector<std::string> m_paragraph;
    std::string m_htmlBlock;
    bool m_hasHtmlBlock = false;
};

}  // namespace

std::string toPlainText(std::string_view markdown) {
    const std::string normalized = normalizeLineBreaks(markdown);
    const std::vector<std::string_view> lines = splitLines(normalized);

    // Definitions first: a link may come before the definition it uses.
    ReferenceLinks references;
    std::vector<bool> isDefinition(lines.size(), false);
    std::vector<std::string_view> unquoted;
    unquoted.reserve(lines.size());
    for (const std::string_view line : lines) unquoted.push_back(withoutQuoteMarkers(line).first);
    bool canStartParagraph = true;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        const std::string_view line = unquoted[index];
        if (trimBlanks(line).empty()) {
            canStartParagraph = true;
            continue;
        }
        if (canStartParagraph && line.find('[') != none) {
            if (const std::size_t taken = references.readDefinition(unquoted, index)) {
                for (std::size_t covered = 0; covered < taken; ++covered) isDefinition[index + covered] = true;
                index += taken - 1;
                continue;
            }
        }
        // A definition may follow a heading line, not a paragraph's line.
        const std::string_view trimmed = trimBlanks(line);
        canStartParagraph = trimmed.starts_with('#') && rewriteBlockMarkers(trimmed) != trimmed;
    }

    PlainTextWriter writer(references);
    std::optional<Fence> fence;
    std::optional<HtmlBlock> htmlBlock;
    std::optional<Table> table;  // the GFM table whose body rows are being read
    std::size_t listIndent = 0;  // the text column of the last list item's first line
    bool isParagraphInItem = false;  // the open paragraph started on a list item's line
    for (std::size_t index = 0; index < lines.size(); ++index) {
        if (fence) {
            // A code line is text: only the markers of the quotes the fence stands in go, so that
            // ">>> x = 1" or "> quoted?" keep every character.
            const std::string_view code = withoutQuoteMarkers(lines[index], fence->quoteDepth).first;
            if (isClosingFence(trimBlanks(code), *fence)) {
                fence.reset();
            } else {
                writer.keep(withoutIndent(code, fence->indent));
            }
            continue;
        }
        const auto [body, quoteDepth] = withoutQuoteMarkers(lines[index]);
        const std::string_view trimmed = trimBlanks(body);
        if (htmlBlock && htmlBlock->end.empty() && trimmed.empty()) {
            htmlBlock.reset();
            writer.endHtmlBlock();
        }
        if (!htmlBlock && indentColumns(body) < 4) {
            htmlBlock = htmlBlockStart(trimmed, writer.hasParagraph());
            if (htmlBlock) writer.endParagraph();
        }
        if (htmlBlock) {
            writer.addHtmlLine(body);
            if (endsHtmlBlock(body, *htmlBlock)) {
                htmlBlock.reset();
                writer.endHtmlBlock();
            }
            continue;
        }
        if (isDefinition[index]) continue;
        const auto writeRow = [&](std::string text) {
            writer.endParagraph();
            writer.addParagraphLine(rewriteBlockMarkers(text));
            writer.endParagraph();
        };
        // A table's body runs to a blank line or to the start of another block.
        if (table && (trimmed.empty() || quoteDepth != table->quoteDepth || indentColumns(body) >= 4 ||
                      listMarkerEnd(trimmed) > 0 || openingFence(trimmed) || isHorizontalRule(trimmed) ||
                      (trimmed.starts_with('#') && rewriteBlockMarkers(trimmed) != trimmed) ||
                      htmlBlockStart(trimmed, false))) {
            table.reset();
        }
        if (table) {
            writeRow(tableRowText(trimmed, table->columns));
            continue;
        }
        // A header row and, under it, a delimiter row of as many cells open a table.
        if (indentColumns(body) < 4 && hasUnescapedPipe(trimmed) && index + 1 < lines.size()) {
            const auto [next, nextDepth] = withoutQuoteMarkers(lines[index + 1]);
            const auto columns = nextDepth == quoteDepth ? delimiterCellCount(trimBlanks(next)) : std::nullopt;
            if (columns && *columns == tableCells(trimmed).size()) {
                table = Table{*columns, quoteDepth};
                writeRow(tableRowText(trimmed, *columns));
                ++index;
                continue;
            }
        }
        if (trimmed.empty()) {
            writer.endParagraph();
            writer.keep("");
            continue;
        }
        const std::size_t indent = indentColumns(body);
        if (indent < listIndent && listMarkerEnd(trimmed) == 0 && !writer.hasParagraph()) listIndent = 0;
        // Indented code: four columns past the list text it may stand in, not inside a paragraph.
        if (!writer.hasParagraph() && indent >= listIndent + 4) {
            writer.keep(withoutIndent(body, listIndent + 4));
            continue;
        }
        // List markers, several when items open inside items ("- 1. x"); a fence, a heading or a
        // quote may follow them. An empty item cannot interrupt a paragraph: "*" there is text.
        const std::size_t firstMarker = listMarkerEnd(trimmed);
        std::size_t markers = 0;
        for (std::size_t marker = firstMarker; marker > 0; marker = listMarkerEnd(trimmed.substr(markers)))
            markers += marker;
        if (markers == trimmed.size() && writer.hasParagraph() && !isParagraphInItem) markers = 0;
        if (markers > 0) listIndent = indent + markers;
        if (auto opening = openingFence(trimmed.substr(markers))) {
            writer.endParagraph();
            opening->indent = indent + markers;
            opening->quoteDepth = quoteDepth;
            fence = opening;
            continue;
        }
        // A line of "=" or "-" under a paragraph underlines it as a heading.
        if (writer.hasParagraph() && indent < 4 && (isRunOf(trimmed, '=') || isRunOf(trimmed, '-'))) {
            writer.endParagraph();
            writer.keep("");
            continue;
        }
        if (isTableDelimiter(trimmed)) continue;
        if (isHorizontalRule(trimmed)) {
            writer.endParagraph();
            writer.keep("");
            continue;
        }
        if (markers > 0 && isHorizontalRule(trimmed.substr(firstMarker))) {
            writer.endParagraph();
            writer.keep("•");  // an item holding a rule
            continue;
        }
        if (isEmptyHeading(trimmed)) {
            writer.endParagraph();
            writer.keep("");
            continue;
        }
        const bool isTableRow = trimmed.starts_with('|');
        std::string text = isTableRow ? tableRowText(trimmed) : std::string(body);
        if (markers > 0 && !isTableRow) {
            const std::size_t contentStart = static_cast<std::size_t>(trimmed.data() - body.data()) + markers;
            text = std::string(body.substr(0, contentStart)) + rewriteBlockMarkers(body.substr(contentStart));
        }
        std::string rewritten = rewriteBlockMarkers(text);
        if (markers > 0 && markers == trimmed.size() && rewritten == text) rewritten = "•";  // an empty item
        const bool isHeading = trimmed.starts_with('#') && rewritten != text;
        if (isHeading || isTableRow || markers > 0) writer.endParagraph();
        if (!writer.hasParagraph()) isParagraphInItem = markers > 0;
        writer.addParagraphLine(std::move(rewritten));
        if (isHeading || isTableRow) writer.endParagraph();
    }
    return writer.finish();
}

}  // namespace quarrix::MarkdownOps
