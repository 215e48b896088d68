/*
 * Turns the XML parts of a Word document into styled text, one body element at a time. Styles,
 * numbering, relationships and notes are read first into maps, because paragraphs refer to them by
 * id; the main part is then streamed through the walker. Each paragraph settles its style, list
 * and heading level, shares them with its runs through m_paragraphStyle, and ends with a line
 * feed. Text goes to wherever m_out points, which lets a note be walked by the same methods into a
 * text of its own. The result is moved out at the end, so taking it must be the last step.
 */
#include "convert/documents/markdown/docx_reader.h"

#include "convert/documents/markdown/word_documents.h"
#include "platform/xml/xml_stream.h"
#include "platform/xml/xml_tree.h"

#include <algorithm>
#include <charconv>
#include <map>

namespace quarrix::MarkdownOps {

namespace {

using xml::Node;

// Breaks a line within a paragraph; a line feed cannot be used for that because it ends the
// paragraph.
constexpr std::string_view lineSeparator = "\xE2\x80\xA8";  // U+2028
constexpr std::string_view noteMark = "\xEF\xBF\xBC";       // U+FFFC stands in for a note's mark

// The id is a key of m_listFormats and the level counts from 0. An empty id means that only a
// level was given.
struct ListReference {
    std::string numberingId;
    int level = 0;
};

// Holds what one style says itself, without what it inherits; paragraph() and run() merge the
// definitions along the chain.
struct StyleDefinition {
    std::string basedOn;
    CharacterStyle run;
    std::optional<ListReference> list;
    int outlineLevel = 0;  // from 1; 0 for none
    bool isCode = false;   // named as a style for code
};

// A missing element and a missing attribute both give an empty string, so the result of child()
// can be passed unchecked.
std::string value(const Node* node) {
    if (!node) return {};
    const std::string* text = node->attribute("val");
    return text ? *text : std::string();
}

// The number in the "val" attribute of the child element `name` of `parent`.
std::optional<int> childNumber(const Node* parent, std::string_view name) {
    const Node* child = parent ? parent->child(name) : nullptr;
    return integerValue(child ? child->attribute("val") : nullptr);
}

// An on/off property: present means on unless its value says otherwise.
std::optional<bool> toggle(const Node* node) {
    // None means the property is not mentioned, which differs from being switched off: a style can
    // turn off bold that its base turned on. "none" is the off value of underlines.
    if (!node) return std::nullopt;
    const std::string* text = node->attribute("val");
    if (!text) return true;
    return !(*text == "0" || *text == "false" || *text == "off" || *text == "none");
}

CharacterStyle runProperties(const Node* properties) {
    CharacterStyle run;
    if (!properties) return run;
    run.bold = toggle(properties->child("b"));
    run.italic = toggle(properties->child("i"));
    run.strike = toggle(properties->child("strike"));
    // Double strike can only add a strike. If it is present but off, a plain strike read above
    // must survive.
    if (const auto doubled = toggle(properties->child("dstrike")); doubled && *doubled) run.strike = true;
    run.underline = toggle(properties->child("u"));
    // The size is in half points, so 21 is 10.5 points. A value out of range leaves the size
    // unset.
    if (const auto halfPoints = childNumber(properties, "sz");
        halfPoints && *halfPoints > 0 && *halfPoints < 4000)
        run.size = *halfPoints / 2.0;
    // Fonts named by neither attribute leave monospace unset instead of false.
    if (const Node* fonts = properties->child("rFonts")) {
        const std::string* family = fonts->attribute("ascii");
        if (!family) family = fonts->attribute("hAnsi");
        if (family) run.monospace = isMonospaceFamily(*family);
    }
    return run;
}

std::optional<ListReference> listReference(const Node* paragraphProperties) {
    const Node* numbering = paragraphProperties ? paragraphProperties->child("numPr") : nullptr;
    if (!numbering) return std::nullopt;
    ListReference reference;
    reference.numberingId = value(numbering->child("numId"));
    // The clamp matters: paragraph() uses the level as an index into nine formats without another
    // check. A missing level counts as 0.
    reference.level = std::clamp(childNumber(numbering, "ilvl").value_or(0), 0, 8);
    return reference;
}

std::string markerFormat(std::string_view format) {
    // The substring test also takes variants such as "decimalZero". Bullets, unknown formats and a
    // missing format all end up as a disc.
    if (format.find("decimal") != std::string_view::npos || format == "ordinal" || format == "cardinalText" ||
        format == "ordinalText")
        return "{decimal}";
    if (format == "lowerLetter") return "{lower-alpha}";
    if (format == "upperLetter") return "{upper-alpha}";
    if (format == "lowerRoman") return "{lower-roman}";
    if (format == "upperRoman") return "{upper-roman}";
    if (format == "none") return {};  // a level that shows no marker is no list
    return "{disc}";
}

// Keeps the lookup tables, which do not change after construction, and the state of the walk. An
// instance serves one document and must stay where it was created, because m_out points at its own
// m_text.
class DocxWalker {
public:
    explicit DocxWalker(const DocxParts& parts) {
        // Each of these parts is optional. If one is empty its table stays empty, or its notes
        // pointer null, and references to it are not resolved.
        if (!parts.styles.empty()) readStyles(xml::parse(parts.styles));
        if (!parts.numbering.empty()) readNumbering(xml::parse(parts.numbering));
        if (!parts.relationships.empty()) readRelationships(xml::parse(parts.relationships));
        if (!parts.footnotes.empty()) m_footnotes = readNotes(xml::parse(parts.footnotes), "footnote");
        if (!parts.endnotes.empty()) m_endnotes = readNotes(xml::parse(parts.endnotes), "endnote");
    }

    // One element of the document's body: a paragraph, a table, a content control…
    void block(const Node& node) { walkBlock(node, std::nullopt); }

    // Leaves the walker without its text, so no block may follow.
    StyledText take() { return std::move(m_text); }

private:
    void readStyles(const Node& styles) {
        if (const Node* defaults = styles.child("docDefaults"))
            if (const Node* runDefault = defaults->child("rPrDefault"))
                m_defaultRun.apply(runProperties(runDefault->child("rPr")));
        for (const Node& style : styles.children) {
            if (style.name != "style") continue;
            const std::string* id = style.attribute("styleId");
            if (!id) continue;
            StyleDefinition definition;
            definition.basedOn = value(style.child("basedOn"));
            // Either the id or the display name is enough to mark a style as code.
            definition.isCode = isCodeStyleName(*id) || isCodeStyleName(value(style.child("name")));
            definition.run = runProperties(style.child("rPr"));
            const Node* paragraph = style.child("pPr");
            definition.list = listReference(paragraph);
            // Outline levels count from 0 in the file and from 1 here: 0 becomes 1 and 8 becomes
            // 9. Without a value in that range the style's name decides.
            if (const auto outline = childNumber(paragraph, "outlineLvl");
                outline && *outline >= 0 && *outline < 9)
                definition.outlineLevel = *outline + 1;
            else
                definition.outlineLevel = headingLevelOfStyleName(value(style.child("name")));
            m_styles[*id] = std::move(definition);
        }
    }

    void readNumbering(const Node& numbering) {
        // An instance ("num") only points to an abstract definition, which holds the levels.
        // Collecting all definitions first makes the order of the two in the part irrelevant.
        std::map<std::string, std::vector<std::string>> abstractFormats;
        for (const Node& abstract : numbering.children) {
            if (abstract.name != "abstractNum") continue;
            const std::string* id = abstract.attribute("abstractNumId");
            if (!id) continue;
            // Levels that are not described stay discs, and there are nine entries whatever the
            // file holds.
            std::vector<std::string> formats(9, "{disc}");
            for (const Node& level : abstract.children) {
                if (level.name != "lvl") continue;
                const auto index = integerValue(level.attribute("ilvl"));
                if (index && *index >= 0 && *index < 9) formats[*index] = markerFormat(value(level.child("numFmt")));
            }
            abstractFormats[*id] = std::move(formats);
        }
        for (const Node& instance : numbering.children) {
            if (instance.name != "num") continue;
            const std::string* id = instance.attribute("numId");
            const auto found = abstractFormats.find(value(instance.child("abstractNumId")));
            // An instance whose definition is unknown gets no entry, and paragraphs that use it
            // are not treated as list items.
            if (id && found != abstractFormats.end()) m_listFormats[*id] = found->second;
        }
    }

    void readRelationships(const Node& relationships) {
        for (const Node& relationship : relationships.children) {
            const std::string* id = relationship.attribute("Id");
            const std::string* target = relationship.attribute("Target");
            if (id && target) m_targets[*id] = *target;
        }
    }

    // byId points into tree, so both must live together. A copy would still point into the first
    // tree, hence the shared pointer.
    struct Notes {
        Node tree;
        std::map<std::string, const Node*> byId;
    };

    static std::shared_ptr<Notes> readNotes(Node tree, std::string_view kind) {
        auto notes = std::make_shared<Notes>();
        // The tree must be in its final place before the addresses of its notes are taken.
        notes->tree = std::move(tree);
        for (const Node& note : notes->tree.children)
            if (const std::string* id = note.attribute("id"); id && note.name == kind) notes->byId[*id] = &note;
        return notes;
    }

    // A note's mark where it stands, and its text walked into a text of its own. Marks inside a
    // note are not followed.
    void noteReference(const Node& reference, const Notes* notes, const CharacterStyle& properties) {
        const std::string* id = reference.attribute("id");
        // A reference that cannot be resolved, or that stands inside a note, leaves no mark. The
        // last check also ends the recursion when a note refers to itself.
        if (!notes || !id || m_isInNote) return;
        const auto found = notes->byId.find(*id);
        if (found == notes->byId.end()) return;
        StyledText body;
        StyledText* const document = m_out;
        // The note's paragraphs go through paragraph(), which replaces m_paragraphStyle and clears
        // m_fields. Without saving both, text after the mark would take the note's style, and a
        // field open around the mark would be forgotten.
        const auto paragraphStyle = m_paragraphStyle;
        auto fields = std::move(m_fields);
        m_out = &body;
        m_isInNote = true;
        // A note's text belongs to no cell, even when its mark stands in a table.
        walkBlocks(*found->second, std::nullopt);
        m_isInNote = false;
        m_out = document;
        m_paragraphStyle = paragraphStyle;
        m_fields = std::move(fields);
        // The body is stored before the mark is numbered, so the numbers start at 1. Footnotes and
        // endnotes share one sequence.
        m_out->notes.push_back(std::move(body));
        StyledRun mark = styledRun(std::string(noteMark), properties, 10, std::nullopt, m_paragraphStyle);
        mark.note = m_out->notes.size();
        m_out->runs.push_back(std::move(mark));
    }

    // The definitions of a style and all it is based on, the most basic first. A cycle or an
    // overlong chain ends the walk.
    std::vector<const StyleDefinition*> styleChain(const std::string& id) const {
        // The pointers lead into m_styles and stay valid because styles are added only during
        // construction. An empty id gives an empty chain.
        std::vector<const StyleDefinition*> chain;
        std::string current = id;
        while (!current.empty() && chain.size() < 32) {
            const auto found = m_styles.find(current);
            if (found == m_styles.end()) break;
            // If A is based on B and B on A, the chain from A stops after both and gives B, A.
            if (std::find(chain.begin(), chain.end(), &found->second) != chain.end()) break;
            chain.push_back(&found->second);
            current = found->second.basedOn;
        }
        // The walk collects from the style down to its base; callers apply in order and let the
        // last one win, so it has to be turned round.
        std::reverse(chain.begin(), chain.end());
        return chain;
    }

    void walkBlocks(const Node& parent, const std::optional<ParagraphStyle::Cell>& cell) {
        for (const Node& node : parent.children) walkBlock(node, cell);
    }

    // Elements not named here are passed over together with their text. Tracked insertions ("ins")
    // are walked as ordinary content.
    void walkBlock(const Node& node, const std::optional<ParagraphStyle::Cell>& cell) {
        if (node.name == "p") {
            paragraph(node, cell);
        } else if (node.name == "tbl") {
            table(node, cell);
        } else if (node.name == "sdt") {
            if (const Node* content = node.child("sdtContent")) walkBlocks(*content, cell);
        } else if (node.name == "customXml" || node.name == "ins") {
            walkBlocks(node, cell);
        }
    }

    void table(const Node& table, const std::optional<ParagraphStyle::Cell>& outer) {
        // The number is taken before any cell is walked, so a table nested in a cell gets a
        // different one.
        const std::size_t id = m_nextTable++;
        std::size_t row = 0;
        const auto walkRow = [&](const Node& rowNode) {
            std::size_t column = 0;
            for (const Node& cellNode : rowNode.children) {
                if (cellNode.name != "tc") continue;
                // The outer cell is passed along so that a nested table's cells can be tied to the
                // cell around them.
                walkBlocks(cellNode, cellOf(outer, id, row, column));
                const Node* properties = cellNode.child("tcPr");
                const int span = childNumber(properties, "gridSpan").value_or(1);
                // Columns count grid positions, not cells: after a first cell that spans two, the
                // next one is column 2. Clamping before the cast keeps a negative span from
                // becoming a huge unsigned number.
                column += static_cast<std::size_t>(std::clamp(span, 1, 64));
            }
            ++row;
        };
        for (const Node& node : table.children) {
            if (node.name == "tr") {
                walkRow(node);
            } else if (node.name == "sdt" || node.name == "customXml") {
                // Rows can be wrapped in a content control or custom XML. They go through the same
                // lambda, so row numbers continue across the wrapper.
                const Node* content = node.name == "sdt" ? node.child("sdtContent") : &node;
                if (content)
                    for (const Node& inner : content->children)
                        if (inner.name == "tr") walkRow(inner);
            }
        }
    }

    void paragraph(const Node& paragraphNode, const std::optional<ParagraphStyle::Cell>& cell) {
        const Node* properties = paragraphNode.child("pPr");
        const std::string styleId = properties ? value(properties->child("pStyle")) : std::string();
        // Formatting is layered from document defaults through the style chain, most basic first,
        // so a later definition overrides. Only isCode works differently: a style based on a code
        // style stays code.
        CharacterStyle base = m_defaultRun;
        std::optional<ListReference> list;
        int outlineLevel = 0;
        bool isCode = false;
        for (const StyleDefinition* definition : styleChain(styleId)) {
            base.apply(definition->run);
            isCode = isCode || definition->isCode;
            if (definition->list) list = definition->list;
            if (definition->outlineLevel) outlineLevel = definition->outlineLevel;
        }
        // A paragraph may change only the level: with numbering "5" from the style and a direct
        // level of 2, the result is level 2 of list "5".
        if (auto direct = listReference(properties)) {
            if (direct->numberingId.empty() && list) direct->numberingId = list->numberingId;
            list = direct;
            // Numbering 0 takes the paragraph out of any list its style puts it in (LibreOffice
            // writes it on headings).
            if (list->numberingId == "0") list.reset();
        }
        // The paragraph's own outline level outranks its styles. A value outside 0 to 8, such as 9
        // for body text, turns a heading style back into plain text.
        if (properties)
            if (const auto outline = childNumber(properties, "outlineLvl"))
                outlineLevel = *outline >= 0 && *outline < 9 ? *outline + 1 : 0;

        // A new object is needed for each paragraph, since runs already written still share the
        // earlier one.
        auto style = std::make_shared<ParagraphStyle>();
        style->cell = cell;
        style->headerLevel = outlineLevel;
        // A heading set in a code style counts as a heading only.
        style->isCode = isCode && outlineLevel == 0;
        // Headings numbered through their style ("1.2 Scope") stay headings.
        if (list && outlineLevel == 0) {
            const auto formats = m_listFormats.find(list->numberingId);
            // A level with an empty format shows no marker, so the paragraph stays plain.
            // Otherwise the formats of all levels down to this one are kept: level 2 stores three.
            if (formats != m_listFormats.end() && !formats->second[static_cast<std::size_t>(list->level)].empty())
                style->listMarkerFormats.assign(formats->second.begin(), formats->second.begin() + list->level + 1);
        }
        // Counted once here because all runs of the paragraph share the object.
        m_budget.add(sizeof(ParagraphStyle) + style->listMarkerFormats.size() * sizeof(std::string));
        m_paragraphStyle = style;
        // A field left open would otherwise make run() drop the text of later paragraphs as if it
        // were an instruction.
        m_fields.clear();
        walkInline(paragraphNode, base, std::nullopt);
        // Empty paragraphs get their line feed too. m_paragraphStyle is still this paragraph's own
        // here, because noteReference puts it back.
        append("\n", base, std::nullopt);
    }

    // The link is handed down by value of the recursion: text inside nested elements keeps the
    // surrounding target unless an inner element names another.
    void walkInline(const Node& parent, const CharacterStyle& base, const std::optional<std::string>& link) {
        for (const Node& node : parent.children) {
            if (node.name == "r") {
                run(node, base, link);
            } else if (node.name == "hyperlink") {
                // With both, the anchor is a place in the page the relationship names.
                std::optional<std::string> target = link;
                const std::string* anchor = node.attribute("anchor");
                const std::string* id = node.attribute("id");
                // A relationship target "page.html" with the anchor "top" gives "page.html#top";
                // the anchor alone gives "#top", a place in this document. With neither, the
                // surrounding link stays.
                const auto found = id ? m_targets.find(*id) : m_targets.end();
                if (found != m_targets.end()) {
                    target = found->second;
                    if (anchor && !anchor->empty()) *target += "#" + *anchor;
                } else if (anchor) {
                    target = "#" + *anchor;
                }
                walkInline(node, base, target);
            } else if (node.name == "fldSimple") {
                const std::string* instruction = node.attribute("instr");
                // A field that is no hyperlink, such as a page number, still shows its content and
                // keeps the link around it.
                const auto target = instruction ? hyperlinkTarget(*instruction) : std::nullopt;
                walkInline(node, base, target ? target : link);
            } else if (node.name == "ins" || node.name == "smartTag" || node.name == "customXml" ||
                       node.name == "sdtContent" || node.name == "sdt" || node.name == "dir" || node.name == "bdo") {
                // These wrappers add nothing of their own. Tracked deletions are not in the list,
                // so their text does not appear.
                walkInline(node, base, link);
            }
        }
    }

    void run(const Node& runNode, const CharacterStyle& base, const std::optional<std::string>& link) {
        // Three layers in rising priority: the paragraph's formatting, the character style with
        // its bases, then the run's direct properties.
        CharacterStyle properties = base;
        const Node* direct = runNode.child("rPr");
        if (direct)
            for (const StyleDefinition* definition : styleChain(value(direct->child("rStyle")))) properties.apply(definition->run);
        properties.apply(runProperties(direct));
        for (const Node& node : runNode.children) {
            // Complex fields are spread over several runs, so their state lives in m_fields:
            // "begin" opens one, "separate" starts its visible result and "end" closes it. Nested
            // fields stack up, the innermost last.
            if (node.name == "fldChar") {
                const std::string* type = node.attribute("fldCharType");
                if (!type) continue;
                if (*type == "begin" && m_fields.size() < 64) m_fields.push_back({});
                else if (*type == "separate" && !m_fields.empty()) m_fields.back().isResult = true;
                else if (*type == "end" && !m_fields.empty()) m_fields.pop_back();
                continue;
            }
            if (node.name == "instrText") {
                // Word may split one instruction over several runs, so the pieces are joined until
                // the result begins.
                if (!m_fields.empty() && !m_fields.back().isResult) m_fields.back().instruction += node.allText();
                continue;
            }
            // Text between a field's start and its result is its instruction, not document text.
            if (!m_fields.empty() && !m_fields.back().isResult) continue;
            // Fields are tried from the outermost in, so the innermost hyperlink wins, and any
            // field link outranks the surrounding element's. Fields that are not links change
            // nothing.
            std::optional<std::string> target = link;
            for (const auto& field : m_fields)
                if (const auto fieldTarget = hyperlinkTarget(field.instruction)) target = fieldTarget;
            if (node.name == "t") {
                append(node.allText(), properties, target);
            } else if (node.name == "tab") {
                append("\t", properties, target);
            } else if (node.name == "br") {
                const std::string* type = node.attribute("type");
                // Page and column breaks are dropped; only breaks within the text become line
                // separators.
                if (!type || *type == "textWrapping") append(std::string(lineSeparator), properties, target);
            } else if (node.name == "cr") {
                append(std::string(lineSeparator), properties, target);
            } else if (node.name == "noBreakHyphen") {
                append("-", properties, target);
            } else if (node.name == "footnoteReference") {
                noteReference(node, m_footnotes.get(), properties);
            } else if (node.name == "endnoteReference") {
                noteReference(node, m_endnotes.get(), properties);
            }
        }
    }

    // Writes to m_out, so the same code serves the document and its notes. The lone line feed from
    // paragraph() is the end mark and has to stay as it is.
    void append(std::string text, const CharacterStyle& properties, const std::optional<std::string>& link) {
        // A line feed inside a run's text would split the paragraph; it is a space in Word.
        if (text != "\n") std::replace(text.begin(), text.end(), '\n', ' ');
        m_out->runs.push_back(styledRun(std::move(text), properties, 10, link, m_paragraphStyle));
        // Measured on the stored run, since the text was moved into it.
        m_budget.add(m_out->runs.back());
    }

    // The instruction grows until isResult is set; from then on the field's text is document text.
    struct Field {
        std::string instruction;
        bool isResult = false;
    };

    StyledTextBudget m_budget;
    CharacterStyle m_defaultRun;
    std::map<std::string, StyleDefinition> m_styles;
    // Numbering id to nine marker formats, one for each level; an empty format means no marker.
    std::map<std::string, std::vector<std::string>> m_listFormats;
    std::map<std::string, std::string> m_targets;
    std::shared_ptr<const ParagraphStyle> m_paragraphStyle;
    std::vector<Field> m_fields;
    // Runs on through the whole document, notes included, so no two tables share a number.
    std::size_t m_nextTable = 0;
    std::shared_ptr<Notes> m_footnotes;
    std::shared_ptr<Notes> m_endnotes;
    bool m_isInNote = false;
    StyledText m_text;
    StyledText* m_out = &m_text;  // the document's text, or a note's while one is read
};

}  // namespace

StyledText docxText(const DocxParts& parts) {
    // Wraps the part already in memory as a source that delivers it in one piece, so both
    // overloads share one reading path.
    return docxText(parts, [&](const std::function<void(std::string_view)>& sink) { sink(parts.document); });
}

StyledText docxText(const DocxParts& parts, const PartSource& document) {
    DocxWalker walker(parts);
    // Depth 2 means that both "document" and "body" enclose the element. Each such element is
    // handed over as its own small tree, so the whole body need not be held as one.
    xml::StreamReader reader({"document", "body"}, [&](xml::Node&& node, std::size_t parentDepth) {
        if (parentDepth == 2) walker.block(node);
    });
    document([&](std::string_view piece) { reader.feed(piece); });
    // The reader must be finished before the text is taken, as the walker is filled from its
    // callback.
    reader.finish();
    return walker.take();
}

}  // namespace quarrix::MarkdownOps
