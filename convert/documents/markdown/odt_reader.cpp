/*
 * Converts OpenDocument XML to a flat list of styled runs, with notes kept as texts of their own.
 * Styles are stored by name first, then each body block is walked down to its text, and every run
 * receives the character style resolved for its place plus the paragraph style shared by its
 * paragraph. Names are looked up at the moment of use, so font faces must be read before the
 * styles that mention them, and styles before the blocks. The content arrives through a streaming
 * reader, so blocks are converted one at a time in document order.
 */
#include "convert/documents/markdown/odt_reader.h"

#include "convert/documents/markdown/word_documents.h"
#include "platform/xml/xml_stream.h"
#include "platform/xml/xml_tree.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <set>

namespace quarrix::MarkdownOps {

namespace {

using xml::Node;

// A break inside a paragraph needs its own character, since "\n" is what ends a paragraph in the
// runs.
constexpr std::string_view lineSeparator = "\xE2\x80\xA8";  // U+2028
constexpr std::string_view noteMark = "\xEF\xBF\xBC";       // U+FFFC stands in for a note's mark

// Holds only what the style itself states. The parent is kept as a name and looked up on use, so a
// style may be read before the one it inherits from.
struct StyleDefinition {
    std::string parent;
    CharacterStyle text;
    bool isCode = false;  // named as a style for code
};

// The fallback stands in for a missing attribute only; one that is present but empty comes back
// empty.
std::string attributeOr(const Node& node, std::string_view name, std::string fallback = {}) {
    const std::string* value = node.attribute(name);
    return value ? *value : fallback;
}

// "24pt" → 24; sizes in other units or relative sizes are left to the parent style.
std::optional<double> points(const std::string* text) {
    if (!text || !text->ends_with("pt")) return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size() - 2, value);
    // The number must reach right up to the unit: "24pt" passes, while "24 pt" stops at the space
    // and is refused. Zero, negative sizes and sizes above 2000 are refused too.
    if (error != std::errc() || end != text->data() + text->size() - 2 || value <= 0 || value > 2000)
        return std::nullopt;
    return value;
}

std::string listFormat(const Node& level) {
    // Any level that is not a numbered one counts as a bullet. A numbered level whose format is
    // missing or not listed below gets "{none}", and capital letters or numerals are treated like
    // small ones.
    if (level.name != "list-level-style-number") return "{disc}";
    const std::string format = attributeOr(level, "num-format");
    if (format == "1") return "{decimal}";
    if (format == "a" || format == "A") return "{lower-alpha}";
    if (format == "i" || format == "I") return "{lower-roman}";
    return "{none}";
}

// Keeps the style tables and the position in the document while blocks are walked. It must not be
// copied or moved once built, because m_out points at its own m_text.
class OdtWalker {
public:
    explicit OdtWalker(std::string_view styles) {
        if (!styles.empty()) {
            // Named styles are read here, before any of the content. A style of the same name
            // found later in the content replaces the entry.
            const Node document = xml::parse(styles);
            for (const Node& section : document.children) readStyleSection(section);
        }
    }

    // A child of the content's document element: its fonts and automatic styles come before
    // its body.
    void section(const Node& node) { readStyleSection(node); }
    // One element of the body's text: a paragraph, a heading, a list, a table…
    void block(const Node& node) { walkBlock(node, {}, std::nullopt); }

    // Moves the result out, so it is called once, after the last block.
    StyledText take() { return std::move(m_text); }

private:
    // Takes sections from both XML sources and ignores those it does not know. Monospace faces are
    // collected in a set that textProperties consults while styles are read, which is why the
    // faces have to come first.
    void readStyleSection(const Node& section) {
        if (section.name == "font-face-decls") {
            for (const Node& face : section.children)
                if (face.name == "font-face" && (attributeOr(face, "font-pitch") == "fixed" ||
                                                 isMonospaceFamily(attributeOr(face, "font-family"))))
                    m_monospaceFaces.insert(attributeOr(face, "name"));
        }
        if (section.name == "styles" || section.name == "automatic-styles") {
            for (const Node& style : section.children) {
                if (style.name == "default-style" && attributeOr(style, "family") == "paragraph") {
                    m_defaultText.apply(textProperties(style));
                } else if (style.name == "style") {
                    const std::string name = attributeOr(style, "name");
                    // Either the internal name or the displayed one can mark a style as code.
                    m_styles[name] = {attributeOr(style, "parent-style-name"), textProperties(style),
                                      isCodeStyleName(name) || isCodeStyleName(attributeOr(style, "display-name"))};
                } else if (style.name == "list-style") {
                    auto& formats = m_listFormats[attributeOr(style, "name")];
                    // All ten levels start as bullets, so a level the style leaves out still has a
                    // format. Levels count from 1 in the XML: level 3 fills formats[2], and
                    // numbers outside 1 to 10 are dropped.
                    formats.assign(10, "{disc}");
                    for (const Node& level : style.children) {
                        const auto index = integerValue(level.attribute("level"));
                        if (index && *index >= 1 && *index <= 10) formats[*index - 1] = listFormat(level);
                    }
                }
            }
        }
    }

    // Sets only the properties whose attributes are present. An explicit "none" for a line sets
    // the property to false, which differs from leaving the attribute out.
    CharacterStyle textProperties(const Node& style) const {
        CharacterStyle text;
        const Node* properties = style.child("text-properties");
        if (!properties) return text;
        if (const std::string* weight = properties->attribute("font-weight"))
            text.bold = *weight == "bold" || *weight == "600" || *weight == "700" || *weight == "800" || *weight == "900";
        if (const std::string* slant = properties->attribute("font-style")) text.italic = *slant == "italic" || *slant == "oblique";
        if (const std::string* through = properties->attribute("text-line-through-style")) text.strike = *through != "none";
        if (const std::string* under = properties->attribute("text-underline-style")) text.underline = *under != "none";
        text.size = points(properties->attribute("font-size"));
        if (const std::string* face = properties->attribute("font-name")) text.monospace = m_monospaceFaces.contains(*face);
        // Comes after the face lookup on purpose: when a style gives both a face name and a
        // family, the family decides.
        if (const std::string* family = properties->attribute("font-family")) text.monospace = isMonospaceFamily(*family);
        return text;
    }

    CharacterStyle resolved(const std::string& name, CharacterStyle base) const {
        // The chain runs from the most basic style to the named one, so nearer definitions are
        // applied last. An unknown or empty name gives an empty chain and returns the base
        // unchanged.
        for (const StyleDefinition* definition : chainOf(name)) base.apply(definition->text);
        return base;
    }

    bool isCodeStyle(const std::string& name) const {
        const auto chain = chainOf(name);
        // Being code is inherited: one ancestor marked as code is enough.
        return std::any_of(chain.begin(), chain.end(), [](const StyleDefinition* definition) { return definition->isCode; });
    }

    // The style and those it inherits from, the most basic first; a cycle or an overlong chain
    // ends the walk.
    std::vector<const StyleDefinition*> chainOf(const std::string& name) const {
        std::vector<const StyleDefinition*> chain;
        std::string current = name;
        while (!current.empty() && chain.size() < 32) {
            const auto found = m_styles.find(current);
            // Map entries keep their address, so comparing pointers detects a repeated style. If A
            // inherits from B and B from A, the walk collects A and B, then stops; after the
            // reversal below, B comes first.
            if (found == m_styles.end() || std::find(chain.begin(), chain.end(), &found->second) != chain.end()) break;
            chain.push_back(&found->second);
            current = found->second.parent;
        }
        std::reverse(chain.begin(), chain.end());
        return chain;
    }

    // Describes the lists around a block. Each nested list works on its own copy, so its sibling
    // blocks never see the level it adds.
    struct ListContext {
        std::vector<std::string> formats;  // one per enclosing list, outermost first
        std::string styleName;
    };

    void walkBlocks(const Node& parent, const ListContext& list, const std::optional<ParagraphStyle::Cell>& cell) {
        for (const Node& node : parent.children) walkBlock(node, list, cell);
    }

    // Sends each block to its handler and recurses through wrappers as if their contents stood
    // directly in the parent. An element named in none of the branches is dropped with everything
    // inside it.
    void walkBlock(const Node& node, const ListContext& list, const std::optional<ParagraphStyle::Cell>& cell) {
        if (node.name == "p" || node.name == "h") {
            paragraph(node, list, cell);
        } else if (node.name == "list") {
            ListContext inner = list;
            // A nested list without a style name goes on with the enclosing list's style, read at
            // its own deeper level.
            if (const std::string* name = node.attribute("style-name")) inner.styleName = *name;
            const auto formats = m_listFormats.find(inner.styleName);
            // The number of enclosing lists is the index of this level: a list inside one other
            // list uses formats[1], the entry for level 2. The cap at 9 keeps deeper lists on the
            // tenth and last entry.
            const std::size_t depth = std::min<std::size_t>(inner.formats.size(), 9);
            inner.formats.push_back(formats != m_listFormats.end() ? formats->second[depth] : "{disc}");
            for (const Node& item : node.children) {
                if (item.name != "list-item" && item.name != "list-header") continue;
                // Set for each item and used up by its first paragraph, so later paragraphs in the
                // same item are marked as continuations.
                m_isItemStart = true;
                walkBlocks(item, inner, cell);
            }
        } else if (node.name == "table") {
            table(node, cell);
        } else if (node.name == "section" || node.name == "index-body" || node.name == "table-of-content" ||
                   node.name == "alphabetical-index" || node.name == "illustration-index" ||
                   node.name == "bibliography" || node.name == "user-index" || node.name == "object-index" ||
                   node.name == "table-index") {
            walkBlocks(node, list, cell);
        }
    }

    void table(const Node& table, const std::optional<ParagraphStyle::Cell>& outer) {
        // The number is taken before the cells are walked, so a table nested in a cell gets a
        // different one.
        const std::size_t id = m_nextTable++;
        std::size_t row = 0;
        // A lambda cannot name itself, so it is passed to itself to descend into row groups. The
        // row counter lives outside it, which lets numbering run on from header rows into the
        // body.
        const auto walkRows = [&](const Node& parent, const auto& self) -> void {
            for (const Node& rowNode : parent.children) {
                if (rowNode.name == "table-header-rows" || rowNode.name == "table-rows" || rowNode.name == "table-row-group") {
                    self(rowNode, self);
                    continue;
                }
                if (rowNode.name != "table-row") continue;
                std::size_t column = 0;
                for (const Node& cellNode : rowNode.children) {
                    if (cellNode.name != "table-cell" && cellNode.name != "covered-table-cell") continue;
                    // The empty list context means that a cell starts outside any list, even when
                    // its table stands in one. The outer cell is handed on to place nested tables.
                    walkBlocks(cellNode, {}, cellOf(outer, id, row, column));
                    // A repeated cell is read once but takes up its columns: with a repeat of 3 at
                    // column 1, the next cell is at column 4. The limit of 64 bounds the jump.
                    column += static_cast<std::size_t>(std::clamp(integerValue(cellNode.attribute("number-columns-repeated")).value_or(1), 1, 64));
                }
                ++row;
            }
        };
        walkRows(table, walkRows);
    }

    void paragraph(const Node& node, const ListContext& list, const std::optional<ParagraphStyle::Cell>& cell) {
        // A new style object for each paragraph, shared by all its runs. It has to be in
        // m_paragraphStyle before the first run is appended, since append reads it from there.
        auto style = std::make_shared<ParagraphStyle>();
        style->cell = cell;
        style->listMarkerFormats = list.formats;
        if (!list.formats.empty()) {
            style->isListContinuation = !m_isItemStart;
            m_isItemStart = false;
        }
        if (node.name == "h") style->headerLevel = std::clamp(integerValue(node.attribute("outline-level")).value_or(1), 1, 10);
        const std::string styleName = attributeOr(node, "style-name");
        // Headings are never code, whatever their style says.
        style->isCode = node.name == "p" && isCodeStyle(styleName);
        // The style is charged to the budget as well, so a document of countless empty paragraphs
        // still counts towards the limit.
        m_budget.add(sizeof(ParagraphStyle) + style->listMarkerFormats.size() * sizeof(std::string));
        m_paragraphStyle = style;
        const CharacterStyle base = resolved(styleName, m_defaultText);
        walkInline(node, base, std::nullopt);
        // Every paragraph ends with this run, so an empty one still leaves a line.
        append("\n", base, std::nullopt);
    }

    void walkInline(const Node& parent, const CharacterStyle& base, const std::optional<std::string>& link) {
        for (const Node& node : parent.children) {
            if (node.isText()) {
                append(collapsed(node.text), base, link);
            } else if (node.name == "span") {
                // A span's style is laid over the one around it, so nested spans add up.
                walkInline(node, resolved(attributeOr(node, "style-name"), base), link);
            } else if (node.name == "a") {
                const std::string* target = node.attribute("href");
                // An anchor without a target keeps the link it stands in, if there is one.
                walkInline(node, base, target ? std::optional(*target) : link);
            } else if (node.name == "s") {
                // Repeated spaces are written as an element with a count, since plain ones
                // collapse. A count of 3 gives three spaces, a missing count gives one, and these
                // spaces bypass collapsed.
                append(std::string(static_cast<std::size_t>(std::clamp(integerValue(node.attribute("c")).value_or(1), 1, 1000)), ' '), base, link);
            } else if (node.name == "tab") {
                append("\t", base, link);
            } else if (node.name == "line-break") {
                append(std::string(lineSeparator), base, link);
            } else if (node.name == "note") {
                note(node, base);
            } else if (node.name == "annotation" || node.name == "tracked-changes" || node.name == "frame" ||
                       node.name == "bookmark-start" || node.name == "bookmark-end") {
                continue;  // comments and drawings are not the paragraph's own text
            } else {
                walkInline(node, base, link);  // fields, metadata and other wrappers show their text
            }
        }
    }

    // A footnote or endnote: its mark where it stands, its body read into a text of its own.
    // Notes inside a note are not followed.
    void note(const Node& node, const CharacterStyle& base) {
        const Node* body = node.child("note-body");
        if (!body || m_isInNote) return;
        StyledText text;
        // Walking the body changes both the output target and the current paragraph style. Both
        // are saved here and put back before the mark is appended, so the mark belongs to the
        // paragraph that holds the note.
        StyledText* const document = m_out;
        const auto paragraphStyle = m_paragraphStyle;
        m_out = &text;
        m_isInNote = true;
        walkBlocks(*body, {}, std::nullopt);
        m_isInNote = false;
        m_out = document;
        m_paragraphStyle = paragraphStyle;
        m_out->notes.push_back(std::move(text));
        StyledRun mark = styledRun(std::string(noteMark), base, 12, std::nullopt, m_paragraphStyle);
        // Taken after the note is stored, so numbering starts at 1: the first note's mark carries
        // 1 and refers to notes[0].
        mark.note = m_out->notes.size();
        m_out->runs.push_back(std::move(mark));
    }

    // Runs of white space count as one space in OpenDocument text.
    static std::string collapsed(std::string_view text) {
        std::string out;
        out.reserve(text.size());
        bool inBlank = false;
        for (const char c : text) {
            const bool isBlank = c == ' ' || c == '\t' || c == '\n' || c == '\r';
            // Only the first blank of a run passes, and it is written as a space: "a", a line
            // feed, two spaces and "b" become "a b".
            if (isBlank && inBlank) continue;
            out += isBlank ? ' ' : c;
            inBlank = isBlank;
        }
        return out;
    }

    void append(std::string text, const CharacterStyle& properties, const std::optional<std::string>& link) {
        if (text.empty()) return;
        m_out->runs.push_back(styledRun(std::move(text), properties, 12, link, m_paragraphStyle));
        // Charged as runs are added, so growth is checked during the walk and not only at its end.
        // Text inside notes draws on the same budget.
        m_budget.add(m_out->runs.back());
    }

    StyledTextBudget m_budget;
    CharacterStyle m_defaultText;
    std::set<std::string> m_monospaceFaces;
    std::map<std::string, StyleDefinition> m_styles;
    std::map<std::string, std::vector<std::string>> m_listFormats;
    std::shared_ptr<const ParagraphStyle> m_paragraphStyle;
    // Runs through the whole document, notes included, so no two tables share a number.
    std::size_t m_nextTable = 0;
    bool m_isItemStart = false;  // the next paragraph opens a list item
    bool m_isInNote = false;
    StyledText m_text;
    StyledText* m_out = &m_text;  // the document's text, or a note's while one is read
};

}  // namespace

StyledText odtText(std::string_view content, std::string_view styles) {
    // Hands the whole text over as a single piece, so both forms take the same streaming path.
    return odtText([&](const std::function<void(std::string_view)>& sink) { sink(content); }, styles);
}

StyledText odtText(const PartSource& content, std::string_view styles) {
    OdtWalker walker(styles);
    xml::StreamReader reader({"document-content", "body", "text"}, [&](xml::Node&& node, std::size_t parentDepth) {
        // Depth 1 is a child of the document element, such as the automatic styles; depth 3 is a
        // block directly in the body's text. Nodes at other depths are ignored.
        if (parentDepth == 1) walker.section(node);
        if (parentDepth == 3) walker.block(node);
    });
    content([&](std::string_view piece) { reader.feed(piece); });
    reader.finish();
    return walker.take();
}

}  // namespace quarrix::MarkdownOps
