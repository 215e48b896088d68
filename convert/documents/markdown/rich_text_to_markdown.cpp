#include "convert/documents/markdown/rich_text_to_markdown.h"

#include "convert/documents/markdown/list_markers.h"
#include "convert/documents/markdown/markdown_blocks.h"
#include "convert/documents/markdown/markdown_escapes.h"
#include "convert/documents/markdown/table_cells.h"
#include "convert/documents/markdown/text_lines.h"
#include "platform/text/text.h"
#include "platform/text/unicode_characters.h"

#include <algorithm>
#include <deque>

namespace quarrix::MarkdownOps {

namespace {

// One paragraph cut out of the document, with runs of its own, so that converting it costs only
// its own length.
struct Paragraph {
    StyledText text;
    std::string plain;
    std::shared_ptr<const ParagraphStyle> style;
};

// The runs are taken from `text` as they are used: a document's text is held once, not twice.
std::vector<Paragraph> splitParagraphs(StyledText& text) {
    std::vector<Paragraph> paragraphs(1);
    bool atStart = true;
    for (auto& run : text.runs) {
        if (run.text.find('\n') == std::string::npos) {
            if (atStart && !run.text.empty()) {
                paragraphs.back().style = run.paragraph;
                atStart = false;
            }
            if (!run.text.empty()) {
                paragraphs.back().plain += run.text;
                paragraphs.back().text.runs.push_back(std::move(run));
            }
            continue;
        }
        std::string_view rest = run.text;
        while (true) {
            if (atStart && !rest.empty()) {
                paragraphs.back().style = run.paragraph;
                atStart = false;
            }
            const auto end = rest.find('\n');
            const auto piece = rest.substr(0, end);
            if (!piece.empty()) {
                // Only the piece is copied: a run holding many line feeds must not be copied whole
                // for each of them.
                StyledRun part{std::string(piece), run.font,         run.strikethrough, run.link,
                               run.colour,         run.isUnderlined, run.paragraph,     run.note};
                paragraphs.back().plain += piece;
                paragraphs.back().text.runs.push_back(std::move(part));
            }
            if (end == std::string_view::npos) break;
            paragraphs.emplace_back();
            atStart = true;
            rest = rest.substr(end + 1);
        }
        run = StyledRun{};
    }
    text.runs = {};
    return paragraphs;
}

// "1. ", "(2) ", "3)\t", "4\t": a number of one to three digits opening the paragraph.
bool opensWithNumber(std::string_view text) {
    std::size_t at = text.find_first_not_of(" \t");
    if (at == std::string_view::npos) return false;
    if (text[at] == '(') ++at;
    std::size_t digits = 0;
    while (at + digits < text.size() && text[at + digits] >= '0' && text[at + digits] <= '9') ++digits;
    if (digits < 1 || digits > 3) return false;
    at += digits;
    if (at >= text.size()) return false;
    if (text[at] == '\t') return true;
    return (text[at] == '.' || text[at] == ')') && at + 1 < text.size() && (text[at + 1] == ' ' || text[at + 1] == '\t');
}

// Whether the first character after the blanks is a bullet glyph ("•", "-"…).
bool opensWithBullet(std::string_view text) {
    std::size_t position = text.find_first_not_of(" \t");
    return position != std::string_view::npos && isBulletGlyph(text::nextCodePoint(text, position));
}

bool isOrderedFormat(std::string_view format) {
    return format.find("decimal") != std::string_view::npos || format.find("alpha") != std::string_view::npos ||
           format.find("roman") != std::string_view::npos;
}

int headingLevel(const Paragraph& paragraph, double bodySize) {
    if (paragraph.style && paragraph.style->headerLevel > 0) return std::min(paragraph.style->headerLevel, 6);
    return headingLevelBySize(paragraph.plain, bodyFontSize(paragraph.text), bodySize);
}

// The placeholders of note marks taken out of plain text.
std::string withoutNoteMarks(std::string_view text) {
    static constexpr std::string_view mark = "\xEF\xBF\xBC";  // U+FFFC
    std::string out;
    for (std::size_t found; (found = text.find(mark)) != std::string_view::npos; text.remove_prefix(found + mark.size()))
        out += text.substr(0, found);
    return out + std::string(text);
}

// A note's paragraphs as a Markdown footnote: "[^n]: " before the first, later ones indented
// under it.
std::string footnote(std::size_t number, StyledText note) {
    std::string body;
    for (const auto& paragraph : splitParagraphs(note)) {
        const std::string text = inlineMarkdown(paragraph.text, {0, text::utf16Length(paragraph.plain)});
        if (text.empty()) continue;
        if (!body.empty()) body += "\n\n    ";
        body += text;
    }
    return "[^" + std::to_string(number) + "]: " + body;
}

// A paragraph set as code: in a style for code, or with every character that is not blank in a
// monospace face.
bool isCodeText(const Paragraph& paragraph) {
    if (paragraph.style && paragraph.style->isCode) return true;
    bool hasText = false;
    for (const auto& run : paragraph.text.runs) {
        // Blanks and line breaks may stand in any face.
        if (run.note || text::trimWhiteSpace(run.text).empty()) continue;
        if (!run.font || !run.font->isMonospace) return false;
        hasText = true;
    }
    return hasText;
}

// A paragraph that is a line of a code block: code that is no heading and no list item.
bool isCodeLine(const Paragraph& paragraph) {
    const ParagraphStyle* style = paragraph.style.get();
    if (style && (style->headerLevel > 0 || !style->listMarkerFormats.empty())) return false;
    return isCodeText(paragraph);
}

// A code line as it reads: line breaks inside the paragraph are lines of their own, note marks go.
std::string codeText(std::string_view plain) {
    static constexpr std::string_view mark = "\xEF\xBF\xBC";           // U+FFFC
    static constexpr std::string_view lineSeparator = "\xE2\x80\xA8";  // U+2028
    std::string out;
    out.reserve(plain.size());
    while (!plain.empty()) {
        if (plain.starts_with(mark)) {
            plain.remove_prefix(mark.size());
        } else if (plain.starts_with(lineSeparator)) {
            out += '\n';
            plain.remove_prefix(lineSeparator.size());
        } else {
            out += plain.front();
            plain.remove_prefix(1);
        }
    }
    return out;
}

std::string fencedCode(const std::string& content) {
    const std::string fence = codeFence(content);
    return fence + "\n" + content + "\n" + fence;
}

class Converter {
public:
    explicit Converter(double bodySize) : m_bodySize(bodySize) {}

    void add(const Paragraph& paragraph) {
        if (paragraph.plain.empty()) {
            // An empty line in code stays in the block (its ends are trimmed when it closes); an
            // empty paragraph does not end a table.
            if (!m_code.empty()) m_code.emplace_back();
            return;
        }
        const ParagraphStyle* style = paragraph.style.get();
        if (style && style->cell) {
            flushCode();
            addCell(*style->cell, cellLine(paragraph));
            m_tableParagraphs.push_back(&paragraph);
            // Styles say what a paragraph is: a heading lays out a page, as does a table in a
            // cell, while list items and code are lines of a data table's cell; a large cell
            // without a heading style is still a cell.
            if (style->headerLevel > 0 || style->cell->nested) m_isLayoutTable = true;
            return;
        }
        flushTable();
        addBlock(paragraph);
    }

    std::string finish(std::vector<StyledText>& notes) {
        flushTable();
        flushCode();
        for (std::size_t index = 0; index < notes.size(); ++index)
            m_blocks.push_back(Raw{footnote(index + 1, std::move(notes[index]))});
        return assemble(m_blocks);
    }

private:
    // A paragraph outside a table, or one of a table that lays out the page.
    void addBlock(const Paragraph& paragraph) {
        const ParagraphStyle* style = paragraph.style.get();
        const std::size_t length = text::utf16Length(paragraph.plain);
        if (isCodeLine(paragraph)) {
            m_code.push_back(codeText(paragraph.plain));
            return;
        }
        flushCode();
        const std::string_view trimmed = text::trimWhiteSpace(paragraph.plain);
        if (trimmed.empty()) return;
        const std::size_t markerLength = std::min(listMarkerLength(paragraph.plain).value_or(0), length);
        const auto itemText = [&] { return inlineMarkdown(paragraph.text, {markerLength, length - markerLength}); };

        if (style && !style->listMarkerFormats.empty()) {
            const int level = static_cast<int>(style->listMarkerFormats.size()) - 1;
            // An item in a code style, or of several lines all in a monospace face, holds a code
            // block, verbatim; a one-line monospace item ("XML_Parse") stays inline code.
            const bool isCodeBlock =
                style->isCode || (isCodeText(paragraph) && paragraph.plain.find("\xE2\x80\xA8") != std::string::npos);
            // Code lines that go on in the same item (one paragraph a line) join its code block.
            if (isCodeBlock && style->isListContinuation && m_itemCode && m_itemCode->block + 1 == m_blocks.size()) {
                m_itemCode->content += "\n" + codeText(paragraph.plain);
                std::get<Item>(m_blocks.back()).text = fencedCode(m_itemCode->content);
                return;
            }
            if (isCodeBlock) m_itemCode = ItemCode{m_blocks.size(), codeText(paragraph.plain)};
            m_blocks.push_back(Item{level, isOrderedFormat(style->listMarkerFormats.back()),
                                    isCodeBlock ? fencedCode(codeText(paragraph.plain)) : itemText()});
            return;
        }
        if (markerLength > 0 && opensWithBullet(paragraph.plain)) {
            m_blocks.push_back(Item{0, false, itemText()});
            return;
        }
        if (const int level = headingLevel(paragraph, m_bodySize); level > 0) {
            std::string marks;
            for (const auto& run : paragraph.text.runs)
                if (run.note) marks += "[^" + std::to_string(*run.note) + "]";
            m_blocks.push_back(Heading{level, withoutNoteMarks(trimmed), std::move(marks)});
            return;
        }
        if (markerLength > 0 && opensWithNumber(paragraph.plain)) {
            m_blocks.push_back(Item{0, true, itemText()});
            return;
        }
        std::string markdown = inlineMarkdown(paragraph.text, {0, length});
        if (markdown.starts_with('#')) markdown = "\\" + markdown;
        m_blocks.push_back(MarkdownOps::Paragraph{std::move(markdown)});
    }

    // The gathered code lines as one fenced block, kept verbatim; blank lines at its ends go.
    void flushCode() {
        std::size_t first = 0, last = m_code.size();
        const auto isBlank = [](const std::string& line) { return line.find_first_not_of(" \t\n") == std::string::npos; };
        while (first < last && isBlank(m_code[first])) ++first;
        while (last > first && isBlank(m_code[last - 1])) --last;
        if (first < last) {
            std::string content;
            for (std::size_t index = first; index < last; ++index) {
                if (index > first) content += '\n';
                content += m_code[index];
            }
            m_blocks.push_back(Raw{fencedCode(content)});
        }
        m_code.clear();
    }

    // What a paragraph adds to a cell: list items and code are lines of their own, parted from
    // what stands before and after them by <br>.
    struct CellLine {
        enum class Kind { Text, Item, NumberedItem, Code };
        Kind kind = Kind::Text;
        std::string text;
    };

    CellLine cellLine(const Paragraph& paragraph) const {
        const ParagraphStyle* style = paragraph.style.get();
        const std::size_t length = text::utf16Length(paragraph.plain);
        if (isCodeLine(paragraph)) return {CellLine::Kind::Code, cellCode(codeText(paragraph.plain), CellPipes::EscapedLater)};
        const std::size_t markerLength = std::min(listMarkerLength(paragraph.plain).value_or(0), length);
        const auto itemText = [&] { return inlineMarkdown(paragraph.text, {markerLength, length - markerLength}); };
        if (style && !style->listMarkerFormats.empty()) {
            const bool isNumbered = isOrderedFormat(style->listMarkerFormats.back());
            return {isNumbered ? CellLine::Kind::NumberedItem : CellLine::Kind::Item, itemText()};
        }
        if (markerLength > 0 && opensWithBullet(paragraph.plain)) return {CellLine::Kind::Item, itemText()};
        return {CellLine::Kind::Text, inlineMarkdown(paragraph.text, {0, length})};
    }

    // Tells a nested table apart from the document's own tables and from those nested elsewhere.
    static std::size_t nestedTableKey(const ParagraphStyle::Cell& cell) {
        return (cell.table + 1) * 1'000'003 + cell.nested->table + 1;
    }

    // Paragraphs of one cell are joined by spaces, list items and code lines by <br>, items marked
    // "• " or numbered. (A table nested in a cell makes the table one that lays out the page: its
    // cells' text is never written.)
    void addCell(const ParagraphStyle::Cell& cell, CellLine line) {
        if (!m_table || *m_table != cell.table) {
            flushTable();
            m_table = cell.table;
        }
        if (m_rows.size() <= cell.row) m_rows.resize(cell.row + 1);
        auto& row = m_rows[cell.row];
        if (row.size() <= cell.column) row.resize(cell.column + 1);
        if (line.text.empty()) return;
        auto& held = row[cell.column];
        const bool isLine = line.kind != CellLine::Kind::Text;
        if (line.kind == CellLine::Kind::NumberedItem) {
            held.lastNumber = held.lastKind == CellLine::Kind::NumberedItem ? held.lastNumber + 1 : 1;
            line.text = cellItemMarker(held.lastNumber) + line.text;
        } else if (line.kind == CellLine::Kind::Item) {
            line.text = cellItemMarker(std::nullopt) + line.text;
        }
        if (!held.text.empty()) held.text += isLine || held.lastKind != CellLine::Kind::Text ? cellLineBreak : " ";
        held.text += line.text;
        held.lastKind = line.kind;
    }

    // A table of one column, or whose cells hold headings or tables, lays out the page: its
    // paragraphs are written in reading order instead, as a GFM cell cannot hold those, and the
    // tables nested in its cells become tables of their own.
    void flushTable() {
        std::size_t columns = 0;
        for (const auto& row : m_rows) columns = std::max(columns, row.size());
        if (!m_rows.empty() && (m_isLayoutTable || columns <= 1)) {
            const auto paragraphs = std::move(m_tableParagraphs);
            m_rows.clear();
            m_table.reset();
            m_tableParagraphs.clear();
            m_isLayoutTable = false;
            for (const Paragraph* paragraph : paragraphs) {
                const ParagraphStyle::Cell& cell = *paragraph->style->cell;
                if (!cell.nested) {
                    flushTable();
                    addBlock(*paragraph);
                    continue;
                }
                // A table nested in a cell of the unwrapped table is a table of its own now, and
                // those nested in it move up with it.
                auto style = std::make_shared<ParagraphStyle>(*paragraph->style);
                ParagraphStyle::Cell moved{nestedTableKey(cell), cell.nested->row, cell.nested->column};
                if (!cell.deeper.empty()) {
                    moved.nested = cell.deeper.front();
                    moved.deeper.assign(cell.deeper.begin() + 1, cell.deeper.end());
                }
                style->cell = std::move(moved);
                m_unwrappedParagraphs.push_back(*paragraph);
                m_unwrappedParagraphs.back().style = std::move(style);
                add(m_unwrappedParagraphs.back());
            }
            flushTable();
            flushCode();
            return;
        }
        if (!m_rows.empty()) {
            std::vector<std::vector<std::string>> rows;
            for (const auto& row : m_rows) {
                auto& texts = rows.emplace_back();
                for (const auto& held : row) texts.push_back(held.text);
            }
            m_blocks.push_back(Raw{markdownTable(rows)});
        }
        m_rows.clear();
        m_table.reset();
        m_tableParagraphs.clear();
        m_isLayoutTable = false;
    }

    struct HeldCell {
        std::string text;
        CellLine::Kind lastKind = CellLine::Kind::Text;
        long long lastNumber = 0;  // of the last numbered item
    };

    double m_bodySize;
    std::vector<Block> m_blocks;
    std::vector<std::vector<HeldCell>> m_rows;
    std::optional<std::size_t> m_table;
    std::vector<std::string> m_code;  // the lines of the open code block
    // The paragraphs of the gathered table, should it turn out to lay out the page. They point
    // into the document's paragraphs, which outlive the conversion.
    std::vector<const Paragraph*> m_tableParagraphs;
    bool m_isLayoutTable = false;
    struct ItemCode {
        std::size_t block = 0;  // the item holding the code block
        std::string content;
    };
    std::optional<ItemCode> m_itemCode;  // the last item that holds a code block
    // Paragraphs of nested tables, moved up when the table around them was unwrapped; a deque,
    // so that the table gathering them may point to them.
    std::deque<Paragraph> m_unwrappedParagraphs;
};


std::string tableCell(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t index = 0; index < text.size(); ++index) {
        if (text[index] == '|') {
            out += "\\|";
        } else if (text.substr(index).starts_with("  \n")) {
            out += ' ';
            index += 2;
        } else {
            out += text[index];
        }
    }
    return out;
}

}  // namespace

std::string markdownTable(const std::vector<std::vector<std::string>>& rows) {
    std::size_t columns = 0;
    for (const auto& row : rows) columns = std::max(columns, row.size());
    if (columns == 0) return {};
    std::string out;
    for (std::size_t index = 0; index < rows.size(); ++index) {
        if (index > 0) out += '\n';
        out += "| ";
        for (std::size_t column = 0; column < columns; ++column) {
            if (column > 0) out += " | ";
            if (column < rows[index].size()) out += tableCell(rows[index][column]);
        }
        out += " |";
        if (index == 0) {
            out += "\n|";
            for (std::size_t column = 0; column < columns; ++column) out += " --- |";
        }
    }
    return out;
}

std::string fromStyledText(StyledText text) {
    Converter converter(bodyFontSize(text));
    const auto paragraphs = splitParagraphs(text);  // kept: a layout table points into them
    for (const auto& paragraph : paragraphs) converter.add(paragraph);
    return converter.finish(text.notes);
}

}  // namespace quarrix::MarkdownOps
