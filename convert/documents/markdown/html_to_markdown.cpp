#include "convert/documents/markdown/html_to_markdown.h"

#include "convert/documents/markdown/html_entities.h"
#include "convert/documents/markdown/html_tables.h"
#include "convert/documents/markdown/html_tokens.h"
#include "convert/documents/markdown/markdown_escapes.h"
#include "convert/documents/markdown/markdown_writer.h"
#include "convert/documents/markdown/table_cells.h"
#include "convert/documents/markdown/text_lines.h"
#include "platform/text/unicode_characters.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace quarrix::MarkdownOps {

namespace {

// Deeper lists than this are written at this depth: each item's indentation would otherwise grow
// with the nesting, and a page of unclosed <ul> tags could make the output quadratic in size.
constexpr std::size_t maximumListIndentLevels = MarkdownWriter::maximumMarkedDepth;

// The number an <ol> starts from, when its start attribute gives one.
std::optional<long long> listStart(std::string_view tag) {
    const auto start = attribute("start", tag);
    if (!start) return std::nullopt;
    const std::string number = start->substr(0, start->find_first_not_of("0123456789"));
    if (number.empty() || number.size() > 9) return std::nullopt;
    return std::stoll(number);
}

bool isParagraphLike(std::string_view name) {
    return name == "p" || name == "section" || name == "article" || name == "header" || name == "footer" ||
           name == "main" || name == "figure" || name == "address";
}


class Converter : public HtmlVisitor {
public:
    std::string run(std::string_view html);

    void onTag(std::string_view tag, std::size_t offset) override;
    void onText(std::string_view text) override;

private:
    struct List {
        bool isNumbered = false;
        bool hasStart = false;
        long long nextNumber = 1;
        // Whether its items hold paragraphs: only then do blank lines separate the blocks of an
        // item and the items, as Markdown reads blank lines there as a loose list.
        bool isLoose = false;
        char mark = '-';                // "-" or "*" for bullets, "." or ")" after numbers
        std::size_t containerDepth = 0; // the writer's depth when the list opened
    };
    struct Emphasis {
        std::string name;  // the tag that opened it, as its kind ("b" and "strong" are one kind)
        std::string marker;
        std::size_t markerStart = 0;
        std::size_t contentStart = 0;
    };
    struct Link {
        std::optional<std::string> target;
        std::optional<std::string> title;
        std::size_t textStart = 0;  // where its text begins in the output
        // A block opened before the link held any text (a heading inside <a>): the link waits to
        // open again inside that block, around the text that comes.
        bool isDeferred = false;
    };
    // What closes a link's text: "](target "title")".
    static std::string linkEnd(const Link& link) {
        return "](" + linkDestination(*link.target) + (link.title ? " " + linkTitle(*link.title) : "") + ")";
    }

    void handleText(std::string_view text);
    void handleListTag(std::string_view name, std::string_view tag, bool isClosing);
    void handleTableTag(std::string_view name, std::string_view tag, std::size_t offset, bool isClosing);
    void handleLayoutTableTag(std::string_view name, bool isClosing);
    void openRowLine();
    void writeEmptyCells(std::size_t count);
    void handleLinkTag(std::string_view tag, bool isClosing);
    void handleImage(std::string_view tag);
    void handleCode(std::string_view tag, bool isClosing);
    void openEmphasis(std::string_view kind);
    void closeEmphasis(std::string_view kind);
    void closeInnermostEmphasis();
    // Ends what may not run on into another block: emphasis, a code span, a link.
    void closeInlines();
    void closeContainersTo(std::size_t depth);
    void startBlock();
    // A blank line between blocks; only a line break inside an item of a tight list.
    void separateBlocks();
    bool isInTightItem() const;
    void closeCell();
    // Pads the row to the table's width, and writes the delimiter line under the first row.
    void endRow();
    // A line break inside a table cell, for the blocks a cell holds: none at the cell's start or
    // right after another.
    void breakInCell();
    void closeList();
    // A block tag inside a table cell.
    void handleCellBlockTag(std::string_view name, std::string_view tag, bool isClosing);
    // The gathered text of a <pre> in a cell, each line a code span, the lines parted by <br>.
    void writeCellCode();
    void writePreformatted();
    void writeText(std::string_view text);
    void reopenDeferredLinks();
    // Wraps the code written since the span (or its last part) began in backquotes.
    void flushCodeSpan();
    // A line break inside inline code: a code span cannot hold one.
    void breakCode();
    // A fenced code block holding `content` line for line.
    void writeCodeBlock(std::string_view content, std::string_view language);
    void writeCodeLines(std::string_view content);

    MarkdownWriter m_writer;
    int m_skipDepth = 0;
    int m_preformattedDepth = 0;
    std::string m_preformatted;
    std::string m_codeLanguage;
    int m_codeDepth = 0;
    std::size_t m_codeStart = 0;
    // Whether the code element opened a block (nothing but markers before it on its line), and
    // whether a link stands inside it: such code that breaks lines becomes a code block.
    bool m_isCodeAtBlockStart = false;
    bool m_codeHasLink = false;
    // The text of inline code that turned out to hold several lines, gathered for a code block.
    std::optional<std::string> m_codeBlock;
    std::vector<Emphasis> m_emphasis;
    std::vector<Link> m_links;
    std::size_t m_openLinkTexts = 0;
    std::vector<List> m_lists;
    std::vector<std::size_t> m_quotes;  // the writer's depth when each open quote opened
    // Where the last list ended, so that a list right after it (which Markdown would merge into
    // it) takes the other marker.
    std::size_t m_listEnd = std::string::npos;
    List m_endedList;
    bool m_needsSeparation = false;  // a container just closed: text must not run on into it
    bool m_isInCell = false;
    // A cell holds one line of Markdown: the lists in it write their items' markers inline, and
    // the text of a <pre> in it is gathered, to be written as a code span a line.
    struct CellList {
        bool isNumbered = false;
        long long nextNumber = 1;
    };
    std::vector<CellList> m_cellLists;
    std::optional<std::string> m_cellCode;
    int m_cellCodeDepth = 0;
    std::size_t m_cellStart = 0;
    // The tables open around the current tag, innermost last. Data tables hold no tables (a cell
    // cannot), so only the innermost one of layout tables writes rows.
    struct Table {
        TableShape shape;
        SpanGrid grid{};
        std::size_t rows = 0;       // rows begun
        bool isRowBegun = false;    // a <tr> (or a cell) began a row that has not ended
        bool isRowLineOpen = false; // the row's first "|" is written
        bool isInTitle = false;     // in the spanned first row, written as a paragraph
        bool hasHeaderRow = false;
        std::size_t cellColumns = 1;  // the open cell's colspan
    };
    std::vector<Table> m_tables;
    TableShapes m_tableShapes;
    bool m_isInHeading = false;
};

std::string Converter::run(std::string_view html) {
    m_tableShapes = surveyTables(html);
    walkHtml(html, *this);
    if (m_preformattedDepth > 0) writePreformatted();
    closeInlines();
    closeContainersTo(0);
    return m_writer.finish();
}

void Converter::onText(std::string_view text) {
    if (m_skipDepth == 0) handleText(text);
}

void Converter::closeContainersTo(std::size_t depth) {
    if (m_writer.depth() <= depth) return;
    m_writer.closeTo(depth);
    while (!m_lists.empty() && m_lists.back().containerDepth > depth) m_lists.pop_back();
    while (!m_quotes.empty() && m_quotes.back() >= depth) m_quotes.pop_back();
}

bool Converter::isInTightItem() const {
    return !m_lists.empty() && !m_lists.back().isLoose && m_writer.depth() == m_lists.back().containerDepth + 1;
}

void Converter::separateBlocks() {
    if (isInTightItem()) {
        m_writer.newline();
    } else {
        m_writer.blankLine();
    }
}

void Converter::startBlock() {
    closeInlines();
    separateBlocks();
    m_needsSeparation = false;
}

void Converter::breakInCell() {
    std::string& out = m_writer.text();
    std::size_t floor = m_cellStart;
    if (!m_emphasis.empty()) floor = std::max(floor, m_emphasis.back().contentStart);
    while (out.size() > floor && out.back() == ' ') out.pop_back();
    if (out.size() <= m_cellStart || out.ends_with(cellLineBreak)) return;
    m_writer.write(cellLineBreak);
}

void Converter::closeInlines() {
    while (!m_emphasis.empty()) closeInnermostEmphasis();
    if (m_codeDepth > 0) {
        m_codeDepth = 1;
        handleCode({}, true);
    }
    std::string& out = m_writer.text();
    for (auto& link : m_links) {
        if (!link.target || link.isDeferred) continue;
        if (out.size() == link.textStart && out.ends_with('[')) {
            out.pop_back();
            link.isDeferred = true;
            continue;
        }
        m_writer.write(linkEnd(link));
        link.target.reset();
    }
    m_openLinkTexts = 0;
}

void Converter::reopenDeferredLinks() {
    for (auto& link : m_links) {
        if (!link.isDeferred) continue;
        link.isDeferred = false;
        if (m_openLinkTexts > 0 || m_codeDepth > 0) {
            link.target.reset();  // Markdown links cannot hold links, nor code spans markup
            continue;
        }
        m_writer.write("[");
        link.textStart = m_writer.text().size();
        ++m_openLinkTexts;
    }
}

void Converter::handleText(std::string_view raw) {
    // A line of a code block starts where a browser starts it: the source's indentation after a
    // <br> collapses away, while an indentation of &nbsp; stays.
    if (m_codeBlock && (m_codeBlock->empty() || m_codeBlock->back() == '\n'))
        raw.remove_prefix(std::min(raw.size(), raw.find_first_not_of(" \t\n\r\f")));
    std::string text = decodeEntities(raw);
    if (m_preformattedDepth >= 1) {
        m_preformatted += text;
        return;
    }
    if (m_cellCode) {
        *m_cellCode += text;
        return;
    }
    std::string collapsed;
    collapsed.reserve(text.size());
    if (m_codeDepth > 0) {
        // Code keeps its no-break spaces: only the blanks HTML itself collapses become one space.
        for (const char c : text) {
            const bool isBlank = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
            if (!isBlank) {
                collapsed += c;
            } else if (collapsed.empty() || collapsed.back() != ' ') {
                collapsed += ' ';
            }
        }
    }
    for (std::size_t position = 0; m_codeDepth == 0 && position < text.size();) {
        const std::size_t start = position;
        if (text::isWhiteSpace(text::nextCodePoint(text, position))) {
            collapsed += ' ';
            position = whiteSpaceEnd(text, position);
        } else {
            collapsed.append(text, start, position - start);
        }
    }
    std::string_view run = collapsed;
    const char last = m_writer.lastCharacter();
    if (m_codeDepth == 0 && (m_writer.isAtLineStart() || last == ' ' || last == '[')) {
        const auto first = run.find_first_not_of(' ');
        run = first == std::string_view::npos ? std::string_view{} : run.substr(first);
    }
    if (run.empty()) return;
    if (m_codeBlock) {
        *m_codeBlock += run;
        return;
    }
    if (m_codeDepth > 0) {
        // After a line break in the code, its next span starts on the new line.
        if (m_writer.isAtLineStart()) {
            m_writer.openLine();
            m_codeStart = m_writer.text().size();
        }
        // Code keeps its characters: a backslash inside backquotes would show up literally.
        std::string code(run);
        if (m_isInCell) {
            for (std::size_t index = code.find('|'); index != std::string::npos; index = code.find('|', index + 2))
                code.insert(index, 1, '\\');
        }
        m_writer.write(code);
        return;
    }
    if (m_needsSeparation && m_writer.isAtLineStart()) m_writer.blankLine();
    m_needsSeparation = false;
    writeText(run);
}

void Converter::writeText(std::string_view run) {
    // Blanks right after an emphasis opener go before it: "* x *" is no emphasis.
    if (!m_emphasis.empty() && run.front() == ' ' && m_emphasis.back().contentStart == m_writer.text().size()) {
        run = run.substr(run.find_first_not_of(' ') == std::string_view::npos ? run.size() : run.find_first_not_of(' '));
        std::size_t chain = m_emphasis.size();
        std::size_t start = m_writer.text().size();
        while (chain > 0 && m_emphasis[chain - 1].contentStart == start) start = m_emphasis[--chain].markerStart;
        if (start > 0 && m_writer.text()[start - 1] != ' ' && m_writer.text()[start - 1] != '\n') {
            m_writer.text().insert(start, 1, ' ');
            for (std::size_t index = chain; index < m_emphasis.size(); ++index) {
                ++m_emphasis[index].markerStart;
                ++m_emphasis[index].contentStart;
            }
        }
        if (run.empty()) return;
    }
    reopenDeferredLinks();
    const TextPlace place{m_writer.isAtLineStart(), m_openLinkTexts > 0, m_isInCell};
    m_writer.write(escapeText(run, place));
}

void Converter::openEmphasis(std::string_view kind) {
    // Right inside another emphasis the markers must not merge into a longer run that reads
    // differently: "***" is emphasis around strong, so strong emphasis inside emphasis may use
    // "**", but emphasis inside either switches to "_". Strong inside strong keeps "**": "****"
    // reads as two strong emphases, and "_" right after a letter could not open one ("a**__b").
    const bool isRightInside = !m_emphasis.empty() && m_emphasis.back().contentStart == m_writer.text().size();
    const std::string_view outer = isRightInside ? std::string_view(m_emphasis.back().name) : std::string_view();
    std::string marker = kind == "em"       ? (outer == "em" || outer == "strong" ? "_" : "*")
                         : kind == "strong" ? "**"
                                            : "~~";
    m_writer.openLine();
    const std::size_t start = m_writer.text().size();
    m_writer.write(marker);
    m_emphasis.push_back({std::string(kind), std::move(marker), start, m_writer.text().size()});
}

void Converter::closeInnermostEmphasis() {
    const Emphasis emphasis = m_emphasis.back();
    m_emphasis.pop_back();
    std::string& out = m_writer.text();
    if (out.size() == emphasis.contentStart) {
        out.resize(emphasis.markerStart);  // nothing inside: no markers either
        return;
    }
    std::size_t blanks = 0;
    while (out.size() - blanks > emphasis.contentStart && out[out.size() - blanks - 1] == ' ') ++blanks;
    out.resize(out.size() - blanks);
    out += emphasis.marker;
    if (blanks > 0) out += ' ';
}

void Converter::closeEmphasis(std::string_view kind) {
    const auto open = std::find_if(m_emphasis.rbegin(), m_emphasis.rend(), [&](const Emphasis& e) { return e.name == kind; });
    if (open == m_emphasis.rend()) return;  // a closing tag without its opening one writes nothing
    const std::size_t count = static_cast<std::size_t>(open - m_emphasis.rbegin()) + 1;
    for (std::size_t index = 0; index < count; ++index) closeInnermostEmphasis();
}

void Converter::handleCode(std::string_view tag, bool isClosing) {
    if (m_preformattedDepth > 0) {
        // A code element right inside <pre> may name the language: class="language-…".
        if (!isClosing && m_preformatted.empty()) {
            const auto classes = attribute("class", tag).value_or("");
            const auto found = classes.find("language-");
            if (found != std::string::npos && (found == 0 || classes[found - 1] == ' ')) {
                const auto end = classes.find_first_of(" `~", found);
                m_codeLanguage = classes.substr(found + 9, end == std::string::npos ? std::string::npos : end - found - 9);
            }
        }
        return;
    }
    if (!isClosing) {
        if (m_codeDepth++ == 0) {
            m_isCodeAtBlockStart = m_writer.isAtLineStart() && !m_isInCell && !m_isInHeading && m_openLinkTexts == 0;
            m_codeHasLink = false;
            m_writer.openLine();
            m_codeStart = m_writer.text().size();
        }
        return;
    }
    if (m_codeDepth == 0 || --m_codeDepth > 0) return;
    if (m_codeBlock) {
        std::string content = std::move(*m_codeBlock);
        m_codeBlock.reset();
        writeCodeLines(content);
        // Text after the code starts a paragraph of its own below the block.
        m_needsSeparation = true;
        return;
    }
    flushCodeSpan();
}

void Converter::breakCode() {
    if (m_codeBlock) {
        *m_codeBlock += '\n';
        return;
    }
    if (m_isCodeAtBlockStart && !m_codeHasLink) {
        // Code that opens its block and breaks lines is a code block: what it wrote so far moves
        // into the block's text.
        const std::string_view written = std::string_view(m_writer.text()).substr(m_codeStart);
        m_codeBlock = std::string(written.substr(std::min(written.size(), written.find_first_not_of(' ')))) + '\n';
        m_writer.eraseLineFrom(m_codeStart);
        return;
    }
    // In running text, a span for each line. A blank line would end the paragraph, so breaks in a
    // row make one.
    flushCodeSpan();
    if (!m_writer.isAtLineStart()) m_writer.hardBreak();
    m_codeStart = m_writer.text().size();
}

void Converter::flushCodeSpan() {
    std::string& out = m_writer.text();
    std::string content = out.substr(m_codeStart);
    out.resize(m_codeStart);
    if (!content.empty()) m_writer.write(codeSpan(content));
    m_codeStart = out.size();
}

void Converter::handleLinkTag(std::string_view tag, bool isClosing) {
    if (isClosing) {
        if (m_links.empty()) return;
        const Link link = m_links.back();
        m_links.pop_back();
        if (!link.target || link.isDeferred) return;
        --m_openLinkTexts;
        // A link inside code ends its part of the span: "[`name`](#name)".
        if (m_codeDepth > 0) flushCodeSpan();
        m_writer.write(linkEnd(link));
        if (m_codeDepth > 0) m_codeStart = m_writer.text().size();
        return;
    }
    Link link;
    // Markdown links cannot hold links, nor preformatted text any markup; a link inside code goes
    // around its part of the code span.
    if (m_openLinkTexts == 0 && m_preformattedDepth == 0 && !m_codeBlock) {
        link.target = attribute("href", tag);
        if (link.target) link.title = attribute("title", tag);
    }
    if (link.target && m_codeDepth > 0) m_codeHasLink = true;
    if (link.target) {
        if (m_codeDepth > 0) flushCodeSpan();
        std::string& out = m_writer.text();
        // "!" right before would make the link an image.
        if (!out.empty() && out.back() == '!' && (out.size() < 2 || out[out.size() - 2] != '\\'))
            out.insert(out.size() - 1, 1, '\\');
        m_writer.write("[");
        link.textStart = m_writer.text().size();
        if (m_codeDepth > 0) m_codeStart = link.textStart;
        ++m_openLinkTexts;
    }
    m_links.push_back(std::move(link));
}

void Converter::handleImage(std::string_view tag) {
    const auto source = attribute("src", tag);
    if (!source) return;
    const std::string description = attribute("alt", tag).value_or("");
    if (m_preformattedDepth > 0) {
        m_preformatted += description;
        return;
    }
    if (m_codeBlock) {
        *m_codeBlock += description;
        return;
    }
    if (m_codeDepth > 0) {
        m_writer.write(description);
        return;
    }
    reopenDeferredLinks();
    const auto title = attribute("title", tag);
    m_writer.write("![" + escapeText(description, {false, true, m_isInCell}) + "](" + linkDestination(*source) +
                   (title ? " " + linkTitle(*title) : "") + ")");
}

void Converter::handleListTag(std::string_view name, std::string_view tag, bool isClosing) {
    if (name == "li") {
        if (isClosing && m_lists.empty()) return;
        closeInlines();
        if (m_lists.empty()) {
            // An item outside any list opens a list of its own.
            List list;
            list.containerDepth = m_writer.depth();
            m_lists.push_back(list);
        }
        List& list = m_lists.back();
        closeContainersTo(list.containerDepth);
        if (isClosing) return;
        m_writer.newline();
        if (list.isLoose) m_writer.blankLine();
        std::string marker = list.isNumbered ? std::to_string(list.nextNumber) + list.mark + ' ' : std::string(1, list.mark) + ' ';
        if (list.hasStart) ++list.nextNumber;
        // Items of a numbered list nested in another list are indented three spaces a level, as
        // far as the outer item's indentation allows.
        const std::size_t levels = std::min(m_lists.size() - 1, maximumListIndentLevels);
        const std::size_t wanted = levels * (list.isNumbered ? 3 : 2);
        const std::size_t column = m_writer.indentColumns();
        if (wanted > column && !m_writer.isInnermostEmpty()) marker.insert(0, std::min<std::size_t>(wanted - column, 3), ' ');
        m_writer.openItem(std::move(marker));
        return;
    }
    if (isClosing) {
        // It ends the innermost list of its kind and the lists inside that; none when it is in
        // no such list.
        const bool isNumbered = name == "ol";
        const auto open = std::find_if(m_lists.rbegin(), m_lists.rend(), [&](const List& list) { return list.isNumbered == isNumbered; });
        if (open == m_lists.rend()) return;
        closeInlines();
        const std::size_t count = static_cast<std::size_t>(open - m_lists.rbegin()) + 1;
        for (std::size_t index = 0; index < count; ++index) closeList();
        return;
    }
    closeInlines();
    if (m_lists.empty() || m_writer.depth() == 0) {
        m_writer.blankLine();
    } else {
        m_writer.newline();
    }
    m_needsSeparation = false;
    List list;
    list.isNumbered = name == "ol";
    list.mark = list.isNumbered ? '.' : '-';
    list.containerDepth = m_writer.depth();
    if (list.isNumbered) {
        if (const auto start = listStart(tag)) {
            list.hasStart = true;
            list.nextNumber = *start;
        }
    }
    // Two lists in a row with the same marker would read as one.
    if (m_listEnd == m_writer.text().size() && m_endedList.isNumbered == list.isNumbered &&
        m_endedList.containerDepth == list.containerDepth && m_endedList.mark == list.mark) {
        list.mark = list.isNumbered ? ')' : '*';
    }
    m_lists.push_back(list);
}

void Converter::closeList() {
    const List list = m_lists.back();
    closeContainersTo(list.containerDepth);
    m_lists.pop_back();
    if (m_writer.depth() == 0) {
        m_writer.blankLine();
    } else {
        m_writer.newline();
        m_needsSeparation = true;
    }
    m_listEnd = m_writer.text().size();
    m_endedList = list;
}

void Converter::closeCell() {
    writeCellCode();
    closeInlines();
    std::string& out = m_writer.text();
    while (out.size() > m_cellStart && (out.back() == ' ' || out.ends_with(cellLineBreak)))
        out.resize(out.size() - (out.back() == ' ' ? 1 : cellLineBreak.size()));
    m_cellLists.clear();
    m_writer.write(" |");
    m_isInCell = false;
    // A spanned cell's text stands in its first column; the others are empty.
    if (!m_tables.empty()) writeEmptyCells(m_tables.back().cellColumns - 1);
}

void Converter::handleCellBlockTag(std::string_view name, std::string_view tag, bool isClosing) {
    // Inside code the break ends the span's part: "<br>" in backquotes would show as written.
    if (m_codeDepth > 0) flushCodeSpan();
    breakInCell();
    if (m_codeDepth > 0) m_codeStart = m_writer.text().size();
    if (name == "ul" || name == "ol") {
        if (isClosing) {
            if (!m_cellLists.empty()) m_cellLists.pop_back();
        } else {
            m_cellLists.push_back({name == "ol", listStart(tag).value_or(1)});
        }
    } else if (name == "li" && !isClosing) {
        closeInlines();
        const bool isNumbered = !m_cellLists.empty() && m_cellLists.back().isNumbered;
        m_writer.write(cellItemMarker(isNumbered ? std::optional(m_cellLists.back().nextNumber++) : std::nullopt));
    } else if (name == "pre" && !isClosing) {
        closeInlines();
        m_cellCode.emplace();
        m_cellCodeDepth = 1;
    }
}

void Converter::writeCellCode() {
    if (!m_cellCode) return;
    const std::string code = cellCode(*m_cellCode, CellPipes::EscapeNow);
    m_cellCode.reset();
    m_cellCodeDepth = 0;
    if (code.empty()) return;
    breakInCell();
    m_writer.write(code);
}

void Converter::writeEmptyCells(std::size_t count) {
    for (std::size_t cell = 0; cell < count; ++cell) m_writer.write("  |");
}

void Converter::openRowLine() {
    Table& table = m_tables.back();
    if (table.isRowLineOpen) return;
    // The first row keeps a blank line from what stands above the table (a caption, a title).
    if (!table.hasHeaderRow) {
        m_writer.blankLine();
    } else {
        m_writer.newline();
    }
    m_writer.write("|");
    table.isRowLineOpen = true;
}

void Converter::endRow() {
    Table& table = m_tables.back();
    if (!table.isRowBegun) return;
    table.isRowBegun = false;
    if (table.isInTitle) {
        table.isInTitle = false;
        startBlock();
        table.grid.endRow();
        return;
    }
    if (table.isRowLineOpen) {
        const std::size_t columns = table.shape.columns;
        writeEmptyCells(columns > table.grid.cursor() ? columns - table.grid.cursor() : 0);
        if (!table.hasHeaderRow) {
            m_writer.newline();
            std::string delimiter = "|";
            for (std::size_t cell = 0; cell < columns; ++cell) delimiter += " --- |";
            m_writer.write(delimiter);
            table.hasHeaderRow = true;
        }
    }
    table.isRowLineOpen = false;
    table.grid.endRow();
}

// A table that lays out a page: its rows and cells only part the blocks they hold.
void Converter::handleLayoutTableTag(std::string_view name, bool isClosing) {
    if (name == "table" && isClosing) m_tables.pop_back();
    startBlock();
}

void Converter::handleTableTag(std::string_view name, std::string_view tag, std::size_t offset, bool isClosing) {
    if (name == "table" && !isClosing) {
        if (m_isInCell) closeCell();
        const auto shape = m_tableShapes.find(offset);
        m_tables.push_back({shape != m_tableShapes.end() ? shape->second : TableShape{}});
        closeInlines();
        m_writer.blankLine();
        if (m_tables.back().shape.isLayout) startBlock();
        return;
    }
    if (m_tables.empty()) return;  // rows and cells outside any table are ignored, as browsers do
    if (m_tables.back().shape.isLayout) {
        handleLayoutTableTag(name, isClosing);
        return;
    }
    Table& table = m_tables.back();
    // A row, a table or the next cell ends the open cell, as HTML leaves "</td>" optional.
    if (m_isInCell && (name == "tr" || name == "table" || !isClosing)) closeCell();
    if (name == "table") {
        closeInlines();
        endRow();  // "</tr>" is optional before the table's end too
        m_tables.pop_back();
        m_writer.blankLine();
    } else if (name == "tr") {
        closeInlines();
        endRow();  // the next row ends a row left open, as HTML leaves "</tr>" optional
        if (!isClosing) {
            table.grid.beginRow();
            table.isRowBegun = true;
            ++table.rows;
            if (table.rows == 1 && table.shape.hasTitleRow) {
                table.isInTitle = true;
                startBlock();
            }
        }
    } else if (name == "caption") {
        startBlock();
    } else if (isClosing) {
        if (table.isInTitle) startBlock();
    } else {
        if (!table.isRowBegun) {
            table.grid.beginRow();
            table.isRowBegun = true;
            ++table.rows;
        }
        const CellSpan span = cellSpan(tag);
        if (table.isInTitle) {
            table.grid.place(span);
            return;
        }
        openRowLine();
        const std::size_t before = table.grid.cursor();
        const std::size_t start = table.grid.place(span);
        // Past the table's width (which the survey measured the same way) nothing more is written.
        if (start >= table.shape.columns) {
            table.cellColumns = 0;
        } else {
            writeEmptyCells(start - before);  // columns held by cells spanning down from above
            table.cellColumns = std::min(span.columns, table.shape.columns - start);
        }
        m_writer.write(" ");
        m_isInCell = true;
        m_cellLists.clear();
        m_cellStart = m_writer.text().size();
    }
}

void Converter::writePreformatted() {
    std::string_view content = m_preformatted;
    if (!content.empty() && content.back() == '\n') content.remove_suffix(1);
    writeCodeBlock(content, m_codeLanguage);
    m_preformatted.clear();
    m_codeLanguage.clear();
}

void Converter::writeCodeBlock(std::string_view content, std::string_view language) {
    const std::string fence = codeFence(content);
    m_writer.newline();
    m_writer.write(fence + std::string(language));
    m_writer.newline();
    if (!content.empty()) {
        for (const auto line : splitLines(content)) m_writer.verbatimLine(line);
    }
    m_writer.write(fence);
    m_writer.newline();
}

// Inline code of several lines as a browser shows it: blanks at the end of each line go (those at
// a line's start were left behind as it was gathered), as do empty lines at the block's ends.
void Converter::writeCodeLines(std::string_view content) {
    std::vector<std::string_view> lines;
    for (const auto line : splitLines(content)) lines.push_back(line.substr(0, line.find_last_not_of(' ') + 1));
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    std::size_t first = 0;
    while (first < lines.size() && lines[first].empty()) ++first;
    if (first == lines.size()) return;
    std::string code;
    for (std::size_t index = first; index < lines.size(); ++index) {
        if (index > first) code += '\n';
        code += lines[index];
    }
    writeCodeBlock(code, {});
}

void Converter::onTag(std::string_view tag, std::size_t offset) {
    const bool isClosing = !tag.empty() && tag[0] == '/';
    const std::string name = tagName(tag);
    if (isSkippedElement(name)) {
        if (isClosing) {
            if (m_skipDepth > 0) --m_skipDepth;
        } else {
            ++m_skipDepth;
        }
        return;
    }
    if (m_skipDepth > 0) return;

    if (m_cellCode) {
        // Preformatted text in a cell keeps only its characters and line breaks, up to its end or
        // the cell's.
        if (name == "pre") {
            m_cellCodeDepth += isClosing ? -1 : 1;
            if (m_cellCodeDepth > 0) return;
            writeCellCode();
            breakInCell();
            return;
        }
        if (name == "br") *m_cellCode += '\n';
        if (name == "img" && !isClosing) *m_cellCode += attribute("alt", tag).value_or("");
        if (name != "td" && name != "th" && name != "tr" && name != "table") return;
    }
    // A table row is one line: the blocks inside a cell are parted by <br> line breaks.
    if (m_isInCell && m_preformattedDepth == 0 &&
        (name == "ul" || name == "ol" || name == "li" || name == "blockquote" || name == "pre" || name == "hr" ||
         name == "br" || isHeading(name) || isParagraphLike(name) || name == "div" || name == "dl" || name == "dt" ||
         name == "dd")) {
        handleCellBlockTag(name, tag, isClosing);
        return;
    }
    if (name == "pre") {
        if (isClosing) {
            if (m_preformattedDepth == 0) return;
            if (--m_preformattedDepth > 0) return;
            writePreformatted();
            separateBlocks();
        } else if (m_preformattedDepth++ == 0) {
            startBlock();
        }
        return;
    }
    if (m_preformattedDepth > 0) {
        // Inside preformatted text only the characters count; line breaks stay line breaks.
        if (name == "br") m_preformatted += '\n';
        if (name == "img" && !isClosing) handleImage(tag);
        if (name == "code") handleCode(tag, isClosing);
        return;
    }

    if (isHeading(name)) {
        if (isClosing && !m_isInHeading) return;  // a closing tag never ends what it is not in
        if (isClosing && m_isInHeading) {
            closeInlines();
            // A heading ending in " #" would lose it as a closing sequence.
            std::string& out = m_writer.text();
            std::size_t hashes = 0;
            while (hashes < out.size() && out[out.size() - hashes - 1] == '#') ++hashes;
            if (hashes > 0 && hashes < out.size() && out[out.size() - hashes - 1] == ' ') out.insert(out.size() - hashes, 1, '\\');
        }
        startBlock();
        if (isClosing) {
            m_isInHeading = false;
            return;
        }
        m_writer.write(std::string(static_cast<std::size_t>(name[1] - '0'), '#') + " ");
        m_isInHeading = true;
    } else if (isParagraphLike(name)) {
        if (name == "p" && !m_lists.empty() && m_writer.depth() == m_lists.back().containerDepth + 1)
            m_lists.back().isLoose = true;
        startBlock();
    } else if (name == "div" || name == "dl" || name == "dt" || name == "dd") {
        m_writer.newline();
    } else if (name == "br") {
        if (m_isInHeading) {
            m_writer.write(" ");
        } else if (m_codeDepth > 0) {
            breakCode();
        } else {
            m_writer.hardBreak();
        }
    } else if (name == "hr") {
        startBlock();
        // In a list item "- ---" would be a rule instead of an item holding one.
        m_writer.write(m_writer.depth() > 0 && !m_writer.isInnermostQuote() ? "***" : "---");
        separateBlocks();
    } else if (name == "strong" || name == "b") {
        if (m_codeDepth > 0) return;
        isClosing ? closeEmphasis("strong") : openEmphasis("strong");
    } else if (name == "em" || name == "i") {
        if (m_codeDepth > 0) return;
        isClosing ? closeEmphasis("em") : openEmphasis("em");
    } else if (name == "del" || name == "s" || name == "strike") {
        if (m_codeDepth > 0) return;
        isClosing ? closeEmphasis("del") : openEmphasis("del");
    } else if (name == "code") {
        handleCode(tag, isClosing);
    } else if (name == "a") {
        handleLinkTag(tag, isClosing);
    } else if (name == "img") {
        if (!isClosing) handleImage(tag);
    } else if (name == "ul" || name == "ol" || name == "li") {
        handleListTag(name, tag, isClosing);
    } else if (name == "blockquote") {
        closeInlines();
        if (isClosing) {
            if (m_quotes.empty()) return;
            closeContainersTo(m_quotes.back());
            if (m_writer.depth() == 0) {
                m_writer.blankLine();
            } else {
                m_writer.newline();
                m_needsSeparation = true;
            }
        } else {
            startBlock();
            m_quotes.push_back(m_writer.depth());
            m_writer.openQuote();
        }
    } else if (name == "table" || name == "tr" || name == "td" || name == "th" || name == "caption") {
        handleTableTag(name, tag, offset, isClosing);
    }
}

}  // namespace

std::string fromHTML(std::string_view html) { return Converter().run(html); }

}  // namespace quarrix::MarkdownOps
