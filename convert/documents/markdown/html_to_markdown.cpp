#include "convert/documents/markdown/html_to_markdown.h"

#include "convert/documents/markdown/html_entities.h"
#include "convert/documents/markdown/markdown_escapes.h"
#include "convert/documents/markdown/markdown_writer.h"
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

bool equalsIgnoringAsciiCase(std::string_view text, std::string_view lowercase) {
    if (text.size() != lowercase.size()) return false;
    for (std::size_t index = 0; index < text.size(); ++index) {
        const char c = text[index];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c | 0x20) : c) != lowercase[index]) return false;
    }
    return true;
}

// The value of the attribute `name` (lowercase) in a tag's text, entities decoded: the first
// match of "NAME\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s>]+))" with letter case ignored, taking the
// double-quoted, single-quoted or bare capture. Matched by hand in one pass: as a regular
// expression, a tag with a long run of blanks overflowed the matcher's backtracking stack.
std::optional<std::string> attribute(std::string_view name, std::string_view tag) {
    for (std::size_t start = 0; start + name.size() <= tag.size(); ++start) {
        if (!equalsIgnoringAsciiCase(tag.substr(start, name.size()), name)) continue;
        std::size_t position = whiteSpaceEnd(tag, start + name.size());
        if (position >= tag.size() || tag[position] != '=') continue;
        position = whiteSpaceEnd(tag, position + 1);
        if (position >= tag.size() || tag[position] == '>') continue;
        const char quote = tag[position];
        if (quote == '"' || quote == '\'') {
            const auto close = tag.find(quote, position + 1);
            if (close != std::string_view::npos) return decodeEntities(tag.substr(position + 1, close - position - 1));
        }
        // Bare, or a quote that is never closed: up to the next blank.
        std::size_t end = position;
        while (end < tag.size()) {
            std::size_t next = end;
            const char32_t c = text::nextCodePoint(tag, next);
            if (c == U'>' || text::isWhiteSpace(c)) break;
            end = next;
        }
        return decodeEntities(tag.substr(position, end - position));
    }
    return std::nullopt;
}

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Whether the "<" at `lessThan` opens a tag, a comment or a declaration: HTML reads a "<" that is
// not followed by a letter, "/" and a letter, "!" or "?" as text ("a < b", "<3", "<=").
bool opensTag(std::string_view html, std::size_t lessThan) {
    if (lessThan + 1 >= html.size()) return false;
    const char next = html[lessThan + 1];
    if (next == '/') return lessThan + 2 < html.size() && isAsciiLetter(html[lessThan + 2]);
    return isAsciiLetter(next) || next == '!' || next == '?';
}

bool isAsciiAlphanumeric(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// The lowercased name of a tag's text: after any leading "/", the letters and digits.
std::string tagName(std::string_view tag) {
    std::size_t position = tag.find_first_not_of('/');
    std::string name;
    for (; position < tag.size(); ++position) {
        const char c = tag[position];
        // Non-ASCII letters belong to the name too; such a name matches no rule, as it should.
        if (!isAsciiAlphanumeric(c) && static_cast<unsigned char>(c) < 0x80) break;
        name += (c >= 'A' && c <= 'Z') ? static_cast<char>(c | 0x20) : c;
    }
    return name;
}

bool isSkippedElement(std::string_view name) {
    return name == "script" || name == "style" || name == "head" || name == "title" || name == "noscript" ||
           name == "template" || name == "svg";
}

bool isHeading(std::string_view name) { return name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6'; }

bool isParagraphLike(std::string_view name) {
    return name == "p" || name == "section" || name == "article" || name == "header" || name == "footer" ||
           name == "main" || name == "figure" || name == "address";
}


// The end of a tag that starts at `lessThan`: the first ">" that is not inside a quoted attribute
// value. A quote that is never closed is taken as an ordinary character, so the tag ends at the
// first ">" after all. `lastQuotes` holds the last offset of each quote in the text, which
// answers "is there a closing quote at all" at once and keeps the scan linear.
std::size_t tagEnd(std::string_view html, std::size_t lessThan, std::size_t lastDoubleQuote,
                   std::size_t lastSingleQuote) {
    std::size_t position = lessThan + 1;
    char previous = '\0';  // the last character before `position` that is not a blank
    while (position < html.size()) {
        const char c = html[position];
        if (c == '>') return position;
        if ((c == '"' || c == '\'') && previous == '=') {
            const std::size_t last = c == '"' ? lastDoubleQuote : lastSingleQuote;
            if (last != std::string_view::npos && last > position) {
                position = html.find(c, position + 1) + 1;
                previous = c;
                continue;
            }
            break;
        }
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') previous = c;
        ++position;
    }
    return html.find('>', lessThan + 1);
}

class Converter {
public:
    std::string run(std::string_view html);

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
    };
    // What closes a link's text: "](target "title")".
    static std::string linkEnd(const Link& link) {
        return "](" + linkDestination(*link.target) + (link.title ? " " + linkTitle(*link.title) : "") + ")";
    }

    void handleTag(std::string_view tag);
    void handleText(std::string_view text);
    void handleListTag(std::string_view name, std::string_view tag, bool isClosing);
    void handleTableTag(std::string_view name, bool isClosing);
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
    // Writes the delimiter line under the first row, once its cells are counted.
    void endRow();
    // A line break inside a table cell, for the blocks a cell holds: none at the cell's start or
    // right after another.
    void breakInCell();
    void closeList();
    void writePreformatted();
    void writeText(std::string_view text);

    MarkdownWriter m_writer;
    int m_skipDepth = 0;
    int m_preformattedDepth = 0;
    std::string m_preformatted;
    std::string m_codeLanguage;
    int m_codeDepth = 0;
    std::size_t m_codeStart = 0;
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
    int m_cellPreformattedDepth = 0;  // <pre> inside a cell: its lines are parted by <br>
    bool m_hasHeaderRow = false;
    std::size_t m_cellCount = 0;
    std::size_t m_cellStart = 0;
    bool m_isInHeading = false;
};

std::string Converter::run(std::string_view html) {
    const std::size_t lastClose = html.rfind('>');
    const std::size_t lastDoubleQuote = html.rfind('"');
    const std::size_t lastSingleQuote = html.rfind('\'');
    std::size_t position = 0;
    while (position < html.size()) {
        if (html.compare(position, 4, "<!--") == 0) {
            // "<!-->" and "<!--->" are whole (empty) comments.
            std::size_t end;
            if (html.compare(position + 4, 1, ">") == 0) {
                end = position + 5;
            } else if (html.compare(position + 4, 2, "->") == 0) {
                end = position + 6;
            } else {
                const auto close = html.find("-->", position + 4);
                end = close == std::string_view::npos ? html.size() : close + 3;
            }
            position = end;
        } else if (html[position] == '<' && lastClose != std::string_view::npos && lastClose > position &&
                   opensTag(html, position)) {
            const auto close = tagEnd(html, position, lastDoubleQuote, lastSingleQuote);
            handleTag(html.substr(position + 1, close - position - 1));
            position = close + 1;
        } else {
            auto end = html.find('<', position + 1);
            if (end == std::string_view::npos) end = html.size();
            if (m_skipDepth == 0) handleText(html.substr(position, end - position));
            position = end;
        }
    }
    if (m_preformattedDepth > 0) writePreformatted();
    closeInlines();
    closeContainersTo(0);
    return m_writer.finish();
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
    if (out.size() <= m_cellStart || out.ends_with("<br>")) return;
    m_writer.write("<br>");
}

void Converter::closeInlines() {
    while (!m_emphasis.empty()) closeInnermostEmphasis();
    if (m_codeDepth > 0) {
        m_codeDepth = 1;
        handleCode({}, true);
    }
    for (auto& link : m_links) {
        if (!link.target) continue;
        m_writer.write(linkEnd(link));
        link.target.reset();
    }
    m_openLinkTexts = 0;
}

void Converter::handleText(std::string_view raw) {
    std::string text = decodeEntities(raw);
    if (m_preformattedDepth >= 1) {
        m_preformatted += text;
        return;
    }
    if (m_isInCell && m_cellPreformattedDepth > 0 && text.find('\n') != std::string::npos) {
        const std::string lines = normalizeLineBreaks(text);
        std::string_view rest = lines;
        while (true) {
            const auto end = rest.find('\n');
            if (!rest.substr(0, end).empty()) handleText(rest.substr(0, end));
            if (end == std::string_view::npos) break;
            breakInCell();
            rest = rest.substr(end + 1);
        }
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
    if (m_codeDepth > 0) {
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
            m_writer.openLine();
            m_codeStart = m_writer.text().size();
        }
        return;
    }
    if (m_codeDepth == 0 || --m_codeDepth > 0) return;
    std::string& out = m_writer.text();
    std::string content = out.substr(m_codeStart);
    out.resize(m_codeStart);
    if (!content.empty()) m_writer.write(codeSpan(content));
}

void Converter::handleLinkTag(std::string_view tag, bool isClosing) {
    if (isClosing) {
        if (m_links.empty()) return;
        const Link link = m_links.back();
        m_links.pop_back();
        if (!link.target) return;
        --m_openLinkTexts;
        m_writer.write(linkEnd(link));
        return;
    }
    Link link;
    // Markdown links cannot hold links, nor code or preformatted text any markup.
    if (m_openLinkTexts == 0 && m_codeDepth == 0 && m_preformattedDepth == 0) {
        link.target = attribute("href", tag);
        if (link.target) link.title = attribute("title", tag);
    }
    if (link.target) {
        std::string& out = m_writer.text();
        // "!" right before would make the link an image.
        if (!out.empty() && out.back() == '!' && (out.size() < 2 || out[out.size() - 2] != '\\'))
            out.insert(out.size() - 1, 1, '\\');
        m_writer.write("[");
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
    if (m_codeDepth > 0) {
        m_writer.write(description);
        return;
    }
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
        if (const auto start = attribute("start", tag)) {
            const auto digits = start->find_first_not_of("0123456789");
            const std::string number = start->substr(0, digits);
            if (!number.empty() && number.size() <= 9) {
                list.hasStart = true;
                list.nextNumber = std::stoll(number);
            }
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
    closeInlines();
    std::string& out = m_writer.text();
    while (out.size() > m_cellStart && (out.back() == ' ' || out.ends_with("<br>")))
        out.resize(out.size() - (out.back() == ' ' ? 1 : 4));
    m_cellPreformattedDepth = 0;
    m_writer.write(" |");
    ++m_cellCount;
    m_isInCell = false;
}

void Converter::endRow() {
    if (!m_hasHeaderRow && m_cellCount > 0) {
        m_writer.newline();
        std::string delimiter = "|";
        for (std::size_t cell = 0; cell < m_cellCount; ++cell) delimiter += " --- |";
        m_writer.write(delimiter);
        m_hasHeaderRow = true;
    }
    // A row's cells are counted once: stray closing tags must not repeat its delimiter row.
    m_cellCount = 0;
}

void Converter::handleTableTag(std::string_view name, bool isClosing) {
    // A row, a table or the next cell ends the open cell, as HTML leaves "</td>" optional.
    if (m_isInCell && (name == "tr" || name == "table" || !isClosing)) closeCell();
    if (name == "table") {
        closeInlines();
        endRow();  // "</tr>" is optional before the table's end too
        m_writer.blankLine();
        m_hasHeaderRow = false;
    } else if (name == "tr") {
        closeInlines();
        endRow();  // the next row ends a row left open, as HTML leaves "</tr>" optional
        if (!isClosing) {
            m_writer.newline();
            m_writer.write("|");
            m_cellCount = 0;
        }
    } else if (isClosing) {
        if (m_isInCell) closeCell();  // a cell's closing tag outside a cell ends nothing
    } else {
        m_writer.write(" ");
        m_isInCell = true;
        m_cellPreformattedDepth = 0;
        m_cellStart = m_writer.text().size();
    }
}

void Converter::writePreformatted() {
    std::string_view content = m_preformatted;
    if (!content.empty() && content.back() == '\n') content.remove_suffix(1);
    const std::string fence = codeFence(content);
    m_writer.newline();
    m_writer.write(fence + m_codeLanguage);
    m_writer.newline();
    if (!m_preformatted.empty()) {
        for (const auto line : splitLines(content)) m_writer.verbatimLine(line);
    }
    m_writer.write(fence);
    m_writer.newline();
    m_preformatted.clear();
    m_codeLanguage.clear();
}

void Converter::handleTag(std::string_view tag) {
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

    // A table row is one line: the blocks inside a cell are parted by <br> line breaks.
    if (m_isInCell && m_preformattedDepth == 0 &&
        (name == "ul" || name == "ol" || name == "li" || name == "blockquote" || name == "pre" || name == "hr" ||
         name == "br" || isHeading(name) || isParagraphLike(name) || name == "div" || name == "dl" || name == "dt" ||
         name == "dd")) {
        if (name == "pre") m_cellPreformattedDepth = std::max(0, m_cellPreformattedDepth + (isClosing ? -1 : 1));
        breakInCell();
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
    } else if (name == "table" || name == "tr" || name == "td" || name == "th") {
        handleTableTag(name, isClosing);
    }
}

}  // namespace

std::string fromHTML(std::string_view html) { return Converter().run(html); }

}  // namespace quarrix::MarkdownOps
