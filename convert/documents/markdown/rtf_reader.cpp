/*
 * Reads RTF bytes in a single pass and turns them into styled runs of UTF-8 text. An opening brace
 * copies the current formatting, a closing one drops the copy, and the group's destination decides
 * whether characters become text, a font name, a style name, a field instruction or nothing. Raw
 * bytes gather until their font or place could change, then are decoded and join the open
 * paragraph's pending runs. Ending the paragraph gives those runs one shared style, looked up in
 * the style and list tables, so the tables must come before the text that uses them.
 */
#include "convert/documents/markdown/rtf_reader.h"

#include "convert/documents/markdown/word_documents.h"
#include "platform/text/code_page_decoder.h"
#include "platform/text/unicode_characters.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

namespace quarrix::MarkdownOps {

namespace {

// Where the characters of a group go. Inner groups inherit it, so a group inside a skipped one is
// skipped as well.
enum class Destination {
    Text,
    Skip,
    FontTable,
    StyleSheet,
    ListTable,
    ListOverrideTable,
    FieldInstruction,
    Marker,    // \listtext and \pntext: the list marker as the writer drew it
    Numbering  // \pn: the older form of a list level
};

// Paragraph properties, kept per group like the character formatting but reset by \pard alone.
// endParagraph reads them when the paragraph ends, so the values in force at that point count for
// the whole paragraph.
struct ParagraphState {
    int listOverride = 0;  // \ls; 0 for none
    int listLevel = 0;     // \ilvl
    bool inTable = false;
    int tableDepth = 0;    // \itap: 2 and more inside a table nested in a cell
    int outlineLevel = 0;  // from 1; 0 for none
    int style = 0;         // \s: the paragraph style's number
    std::optional<std::string> oldListFormat;  // from \pn
    int oldListLevel = 0;
};

// The formatting in force inside one pair of braces. It is copied from the enclosing group at "{"
// and dropped at "}", which undoes the group's changes without any record of them.
struct GroupState {
    bool bold = false, italic = false, strike = false, underline = false;
    int halfPoints = 24;
    int font = -1;
    int unicodeSkip = 1;
    Destination destination = Destination::Text;
    bool isStarred = false;  // after \*: an unknown destination is skipped
    bool isFirstWord = true;
    // Inherited by inner groups: \fldinst and \fldrslt stand in sibling groups inside the \field
    // group and find the same instruction through it.
    int field = -1;  // index into the field instructions
    bool opensNote = false;  // this group is a footnote or endnote
    std::optional<std::string> link;
    ParagraphState paragraph;
};

// Destinations whose content is never document text.
const std::unordered_set<std::string_view>& skippedDestinations() {
    static const std::unordered_set<std::string_view> names = {
        "info", "colortbl", "pict", "object", "header", "headerl", "headerr", "headerf", "footer",
        "footerl", "footerr", "footerf", "annotation", "atnid", "atnauthor", "xe", "tc", "txe", "rxe",
        "private", "themedata", "colorschememapping", "datastore", "latentstyles", "rsidtbl", "generator",
        "xmlnstbl", "mmathPr", "listpicture", "fchars", "lchars", "pgdsctbl", "revtbl", "nonshppict", "shp", "do",
        "filetbl", "expandedcolortbl", "template", "docvar", "userprops", "bkmkstart", "bkmkend", "pnseclvl",
        "objdata", "fldtype", "ftnsep", "ftnsepc", "aftnsep", "aftnsepc", "mhtmltag", "htmltag"};
    return names;
}

// The marker format for a list level's \levelnfc number. Numbers without a case of their own
// become bullets.
std::string listFormat(int numberFormat) {
    switch (numberFormat) {
    case 0: case 5: case 6: case 7: case 22: return "{decimal}";
    case 1: return "{upper-roman}";
    case 2: return "{lower-roman}";
    case 3: return "{upper-alpha}";
    case 4: return "{lower-alpha}";
    case 255: return "{none}";
    default: return "{disc}";
    }
}

// A line break within a paragraph. It has to differ from "\n", which ends the paragraph in the
// styled text.
constexpr std::string_view lineSeparator = "\xE2\x80\xA8";  // U+2028

// The Windows code page of a font's \fcharset, or 0 where the document's own (\ansicpg) holds:
// the ANSI and default sets, and the symbol set, whose bytes name glyphs rather than characters.
int codePageOfCharset(int charset) {
    // A result of 0 makes finishFont record no code page for the font, and flushBytes then falls
    // back to the document's.
    switch (charset) {
    case 77: return 10000;   // Mac Roman
    case 128: return 932;    // Shift JIS
    case 129: return 949;    // Hangul
    case 130: return 1361;   // Johab
    case 134: return 936;    // GB2312
    case 136: return 950;    // Big5
    case 161: return 1253;   // Greek
    case 162: return 1254;   // Turkish
    case 163: return 1258;   // Vietnamese
    case 177: return 1255;   // Hebrew
    case 178: return 1256;   // Arabic
    case 186: return 1257;   // Baltic
    case 204: return 1251;   // Cyrillic
    case 222: return 874;    // Thai
    case 238: return 1250;   // Central European
    case 254: return 437;    // PC 437
    case 255: return 850;    // OEM
    default: return 0;
    }
}

// Reader for one document, to be used once: read() moves the result out. The input is held as a
// view, so the caller's bytes must outlive the reader.
class RtfReader {
public:
    explicit RtfReader(std::string_view bytes) : m_bytes(bytes) {
        // White space before the header is accepted; anything else in front of it is refused with
        // RtfFailure before reading starts.
        const auto start = bytes.find_first_not_of(" \t\r\n");
        if (start == std::string_view::npos || !bytes.substr(start).starts_with("{\\rtf")) throw RtfFailure("not RTF");
        m_at = start;
    }

    // Splits the input into braces, control sequences and plain characters. Input that stops
    // before its last "}" still yields what was read up to there.
    StyledText read() {
        while (m_at < m_bytes.size()) {
            const char c = m_bytes[m_at++];
            if (c == '{') {
                // Must come before the push, so that the bytes are decoded with the font they were
                // written in.
                flushBytes();
                m_skip = 0;  // a fallback never reaches over a group's edge
                // Checked before the push, so the stack holds at most maxRtfGroupDepth copies of
                // the state, however many braces the input opens.
                if (m_stack.size() >= maxRtfGroupDepth) throw RtfFailure("groups nested too deeply", RtfFailure::Kind::NestedTooDeeply);
                GroupState inner = m_stack.empty() ? GroupState{} : m_stack.back();
                // These three belong to one group and must not be inherited: a copied opensNote,
                // for example, would close the note at the first inner "}".
                inner.isStarred = false;
                inner.isFirstWord = true;
                inner.opensNote = false;
                m_stack.push_back(std::move(inner));
            } else if (c == '}') {
                // Before the pop, while the closing group's font is still the current one.
                flushBytes();
                m_skip = 0;
                if (m_stack.empty()) continue;
                closeGroup();
                // Whatever follows the outermost closing brace is ignored.
                if (m_stack.empty()) break;  // the end of the document
            } else if (c == '\\') {
                controlSequence();
            } else if (c == '\r' || c == '\n' || c == '\0') {
                // Line breaks in the file only wrap the source. They do not flush, so a two-byte
                // character split by one is still decoded whole.
                continue;
            } else if (!m_stack.empty()) {
                if (c == '\t') {
                    flushBytes();
                    text("\t");
                } else {
                    byte(c);
                }
            }
        }
        flushBytes();
        // Text left without a \par still becomes a paragraph. Once the outermost group is closed,
        // it gets the default paragraph state.
        if (!m_pending.empty()) endParagraph(CellEnd::None);
        return std::move(m_text);
    }

private:
    GroupState& state() { return m_stack.back(); }

    void closeGroup() {
        // A note's last paragraph ends with its group, in the note's own paragraph state.
        if (m_stack.back().opensNote && !m_pending.empty()) endParagraph(CellEnd::None);
        // Moved out before the pop because the checks below need both the closed group's state
        // and, through state(), the enclosing one's.
        const GroupState closing = std::move(m_stack.back());
        m_stack.pop_back();
        // A last font entry may lack its ";". If it had one, finishFont has already emptied the
        // name and nothing is added twice.
        if (closing.destination == Destination::FontTable && !m_fontName.empty()) finishFont();
        if (closing.opensNote) closeNote(closing);
        // \pn describes the paragraph it stands in, not only its own group.
        if (closing.destination == Destination::Numbering && !m_stack.empty() &&
            state().destination != Destination::Numbering) {
            // Only the outermost \pn group gets here. Groups inside it inherit the Numbering
            // destination and fail the check above.
            state().paragraph.oldListFormat = closing.paragraph.oldListFormat;
            state().paragraph.oldListLevel = closing.paragraph.oldListLevel;
        }
    }

    // Reads what follows a backslash: either one symbol, or a word of letters with an optional
    // number. Outside any group the sequence is consumed but has no effect.
    void controlSequence() {
        if (m_at >= m_bytes.size()) return;
        const char c = m_bytes[m_at];
        const bool isLetter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!isLetter) {
            ++m_at;
            controlSymbol(c);
            return;
        }
        const std::size_t start = m_at;
        // A word is cut at 32 letters; letters after that are read as ordinary text.
        while (m_at < m_bytes.size() && m_at - start < 32 &&
               ((m_bytes[m_at] >= 'a' && m_bytes[m_at] <= 'z') || (m_bytes[m_at] >= 'A' && m_bytes[m_at] <= 'Z')))
            ++m_at;
        const std::string_view word = m_bytes.substr(start, m_at - start);
        std::optional<long> parameter;
        const std::size_t numberStart = m_at;
        if (m_at < m_bytes.size() && m_bytes[m_at] == '-') ++m_at;
        while (m_at < m_bytes.size() && m_at - numberStart < 11 && m_bytes[m_at] >= '0' && m_bytes[m_at] <= '9') ++m_at;
        // A minus sign without digits is not a parameter. The position then goes back to it:
        // "\li-720" gives -720, while "\b-x" gives \b and the text "-x".
        if (m_at > numberStart && !(m_at == numberStart + 1 && m_bytes[numberStart] == '-'))
            parameter = std::strtol(std::string(m_bytes.substr(numberStart, m_at - numberStart)).c_str(), nullptr, 10);
        else
            m_at = numberStart;
        // One space ends the word and belongs to it; a second one is text, so "\b  x" yields " x".
        if (m_at < m_bytes.size() && m_bytes[m_at] == ' ') ++m_at;
        if (m_stack.empty()) return;
        if (word == "bin") {
            // Binary data of that many bytes follows; it is never text.
            const auto length = static_cast<std::size_t>(std::clamp<long>(parameter.value_or(0), 0, 1L << 40));
            // The data can contain braces and backslashes, so it is jumped over before read()
            // could take them for structure. A length beyond the input stops at its end.
            m_at = std::min(m_bytes.size(), m_at + length);
            return;
        }
        if (word != "u") flushBytes();
        controlWord(word, parameter);
    }

    // Handles a backslash followed by a character that is not a letter. Such symbols leave
    // isFirstWord alone, so in "{\*\fldinst" the word after the star still counts as the group's
    // first.
    void controlSymbol(char symbol) {
        if (m_stack.empty()) return;
        switch (symbol) {
        case '\'': {
            if (m_at + 2 > m_bytes.size()) {
                m_at = m_bytes.size();  // cut short inside the escape
                return;
            }
            const std::string hex(m_bytes.substr(m_at, 2));
            char* end = nullptr;
            const long value = std::strtol(hex.c_str(), &end, 16);
            // Without two hex digits only the "\'" is dropped, and the characters after it are
            // read as text.
            if (end != hex.c_str() + 2) return;
            m_at += 2;
            // The value is a raw byte, not a character: in a double-byte code page two escapes in
            // a row can make up one character, so it waits with the other bytes.
            byte(static_cast<char>(value));
            return;
        }
        case '*':
            state().isStarred = true;
            return;
        case '\\': case '{': case '}':
            byte(symbol);
            return;
        case '~':
            // The no-break space is already UTF-8 and bypasses the decoder, so the bytes before it
            // must be written out first to keep the order.
            flushBytes();
            text("\xC2\xA0");
            return;
        case '_':
            flushBytes();
            text("\xE2\x80\x91");
            return;
        case '\r': case '\n':
            flushBytes();
            // A backslash at the end of a source line means the same as \par.
            if (state().destination == Destination::Text) endParagraph(CellEnd::None);
            return;
        default:
            return;  // \- (an optional hyphen), \: and others carry no text
        }
    }

    // Sends a word to the handler for the group's destination. Needs an open group, which
    // controlSequence has checked.
    void controlWord(std::string_view word, std::optional<long> parameter) {
        // The reference stays valid throughout, since groups are pushed only in read().
        GroupState& group = state();
        const bool isFirst = group.isFirstWord;
        group.isFirstWord = false;
        // A missing number counts as 1. The clamp comes before the cast so that a huge parameter
        // cannot fall outside int.
        const int value = static_cast<int>(std::clamp<long>(parameter.value_or(1), -100'000'000, 100'000'000));
        // Known destinations are tried before the star is looked at: "{\*\fldinst" is read, while
        // "{\*" with an unknown word is skipped.
        if (destinationWord(word, isFirst)) return;
        if (group.isStarred && isFirst) {
            group.destination = Destination::Skip;
            return;
        }
        switch (group.destination) {
        case Destination::Skip:
            return;
        case Destination::FontTable:
            if (word == "f") {
                // Entries may follow one another without groups of their own or a ";", so a new \f
                // also finishes the font before it.
                if (!m_fontName.empty()) finishFont();
                m_font = value;
                // Reset here, or the traits of the previous font would carry over to this one.
                m_fontIsModern = false;
                m_fontCodePage = 0;
            } else if (word == "fmodern") {
                m_fontIsModern = true;
            } else if (word == "fcharset") {
                m_fontCodePage = codePageOfCharset(value);
            } else if (word == "cpg") {
                m_fontCodePage = value > 0 ? value : 0;
            }
            return;
        case Destination::StyleSheet:
            if (word == "s") m_styleEntry.number = value;
            else if (word == "sbasedon") m_styleEntry.basedOn = value;
            else if (word == "outlinelevel") m_styleEntry.outlineLevel = value >= 0 && value < 9 ? value + 1 : 0;
            return;
        case Destination::ListTable:
            listTableWord(word, value);
            return;
        case Destination::ListOverrideTable:
            // Relies on \listid standing before \ls in an override, as the id is remembered until
            // \ls links it.
            if (word == "listid") m_overrideList = value;
            else if (word == "ls") m_overrides[value] = m_overrideList;
            return;
        case Destination::Numbering:
            numberingWord(word, value);
            return;
        default:
            // Text, field instructions and markers share the document words, so formatting inside
            // a list marker is followed too.
            break;
        }
        documentWord(word, parameter, value);
    }

    // Words that start a destination of their own. True when the word was one.
    bool destinationWord(std::string_view word, bool isFirst) {
        GroupState& group = state();
        // Claims each word of a skipped group, so nothing inside it can switch the destination
        // back.
        if (group.destination == Destination::Skip) return true;
        // Only a group's first control word can start a destination; later ones are ordinary
        // words.
        if (!isFirst) return false;
        if (skippedDestinations().contains(word)) {
            group.destination = Destination::Skip;
        } else if (word == "nesttableprops") {
            // The row properties of a nested table close each of its rows.
            const std::size_t depth = nestingDepth(group.paragraph.tableDepth, true);
            // The row's cells have been read by now. A row 0 whose two cells moved the column to 2
            // turns into row 1, column 0.
            ++nestedPlace(depth).row;
            nestedPlace(depth).column = 0;
            group.destination = Destination::Skip;
        } else if (word == "footnote") {
            openNote();
        } else if (word == "fonttbl") {
            group.destination = Destination::FontTable;
        } else if (word == "stylesheet") {
            group.destination = Destination::StyleSheet;
        } else if (word == "listtable") {
            group.destination = Destination::ListTable;
        } else if (word == "listoverridetable") {
            group.destination = Destination::ListOverrideTable;
        } else if (word == "fldinst") {
            // An instruction outside a \field has no string to go into and is skipped.
            group.destination = group.field >= 0 ? Destination::FieldInstruction : Destination::Skip;
        } else if (word == "fldrslt") {
            // The instruction stands before the result and is complete here. The link is set on
            // this group, and groups inside the result inherit it.
            group.destination = Destination::Text;
            if (group.field >= 0)
                if (auto target = hyperlinkTarget(m_fieldInstructions[static_cast<std::size_t>(group.field)])) group.link = std::move(target);
        } else if (word == "field") {
            // Beyond this many, a field that is not inside another keeps index -1: its instruction
            // is skipped and its result is read as text without a link.
            if (m_fieldInstructions.size() < 100'000) {
                m_fieldInstructions.emplace_back();
                group.field = static_cast<int>(m_fieldInstructions.size()) - 1;
            }
        } else if (word == "listtext" || word == "pntext") {
            group.destination = Destination::Marker;
        } else if (word == "pn") {
            group.destination = Destination::Numbering;
            // The defaults for a \pn that names no format: a decimal list at the top level.
            // closeGroup hands them to the enclosing group.
            group.paragraph.oldListFormat = "{decimal}";
            group.paragraph.oldListLevel = 0;
        } else {
            return false;
        }
        return true;
    }

    // Collects the levels of one \list and files them under its \listid. The id has to come after
    // the levels, because the list is copied as it stands at that moment.
    void listTableWord(std::string_view word, int value) {
        if (word == "list") {
            m_listLevels.clear();
        } else if (word == "listlevel") {
            // A level without a \levelnfc stays decimal.
            m_listLevels.push_back("{decimal}");
        } else if (word == "levelnfc" && !m_listLevels.empty()) {
            m_listLevels.back() = listFormat(value);
        } else if (word == "listid") {
            m_lists[value] = m_listLevels;
        }
    }

    // Sets the older list format on the \pn group's own paragraph state. \pnlvl counts from 1 and
    // is stored from 0, so \pnlvl1 is level 0; values outside 1 to 9 are clamped.
    void numberingWord(std::string_view word, int value) {
        auto& paragraph = state().paragraph;
        if (word == "pnlvlblt") paragraph.oldListFormat = "{disc}";
        else if (word == "pnlvlbody") paragraph.oldListLevel = 0;
        else if (word == "pnlvl") paragraph.oldListLevel = std::clamp(value - 1, 0, 8);
        else if (word == "pndec" || word == "pnord" || word == "pncard" || word == "pnordt" || word == "pncardt")
            paragraph.oldListFormat = "{decimal}";
        else if (word == "pnlcltr") paragraph.oldListFormat = "{lower-alpha}";
        else if (word == "pnucltr") paragraph.oldListFormat = "{upper-alpha}";
        else if (word == "pnlcrm") paragraph.oldListFormat = "{lower-roman}";
        else if (word == "pnucrm") paragraph.oldListFormat = "{upper-roman}";
    }

    // Handles the words that shape document text. Words it does not know fall through to
    // specialCharacter and, if unknown there too, are ignored.
    void documentWord(std::string_view word, std::optional<long> parameter, int value) {
        GroupState& group = state();
        // \b and \b1 switch on, \b0 switches off.
        const bool on = !parameter || *parameter != 0;
        if (m_skip > 0 && word != "u") {
            --m_skip;  // a control word can be the fallback of a \u character
            return;
        }
        if (word == "par" || word == "sect") {
            // A \par inside a list marker does not end the paragraph the marker belongs to.
            if (group.destination == Destination::Text) endParagraph(CellEnd::None);
        } else if (word == "cell" || word == "nestcell") {
            if (group.destination == Destination::Text) endParagraph(word == "cell" ? CellEnd::Cell : CellEnd::NestedCell);
        } else if (word == "row") {
            ++m_row;
            m_column = 0;
        } else if (word == "intbl") {
            group.paragraph.inTable = true;
            // \intbl may follow an \itap, so a greater depth already set is kept.
            group.paragraph.tableDepth = std::max(group.paragraph.tableDepth, 1);
        } else if (word == "itap") {
            // \itap0 takes the paragraph out of the table.
            group.paragraph.inTable = value > 0;
            group.paragraph.tableDepth = std::clamp(value, 0, 64);
        } else if (word == "pard") {
            // Clears table, list, outline and style together. Bold, font and size are not part of
            // this state and stay.
            group.paragraph = {};
        } else if (word == "plain") {
            group.bold = group.italic = group.strike = group.underline = false;
            // 24 half points are 12 points, the size a group starts with.
            group.halfPoints = 24;
            group.font = m_defaultFont;
        } else if (word == "b") {
            group.bold = on;
        } else if (word == "i") {
            group.italic = on;
        } else if (word == "strike" || word == "striked") {
            group.strike = on;
        } else if (word == "ul") {
            group.underline = on;
        } else if (word == "ulnone") {
            group.underline = false;
        } else if (word == "fs") {
            // Sizes outside 1 to 3999 half points are ignored, and the previous size stays.
            if (value > 0 && value < 4000) group.halfPoints = value;
        } else if (word == "f") {
            group.font = value;
        } else if (word == "deff") {
            // Kept for later \plain words and also set on the group, from which inner groups
            // inherit it.
            m_defaultFont = value;
            group.font = value;
        } else if (word == "ansicpg") {
            m_codePage = value;
        } else if (word == "uc") {
            // Group state, so a different fallback length ends with its group.
            group.unicodeSkip = std::clamp(value, 0, 16);
        } else if (word == "u") {
            unicodeCharacter(parameter.value_or(0));
        } else if (word == "ls") {
            group.paragraph.listOverride = value;
        } else if (word == "ilvl") {
            group.paragraph.listLevel = std::clamp(value, 0, 8);
        } else if (word == "outlinelevel") {
            group.paragraph.outlineLevel = value >= 0 && value < 9 ? value + 1 : 0;
        } else if (word == "s") {
            group.paragraph.style = value;
        } else if (word == "tab") {
            text("\t");
        } else if (word == "line") {
            text(lineSeparator);
        } else if (const char* special = specialCharacter(word)) {
            text(special);
        }
    }

    // UTF-8 for words that stand for one character, or null for other words.
    static const char* specialCharacter(std::string_view word) {
        static const std::unordered_map<std::string_view, const char*> characters = {
            {"emdash", "\xE2\x80\x94"},   {"endash", "\xE2\x80\x93"},   {"bullet", "\xE2\x80\xA2"},
            {"lquote", "\xE2\x80\x98"},   {"rquote", "\xE2\x80\x99"},   {"ldblquote", "\xE2\x80\x9C"},
            {"rdblquote", "\xE2\x80\x9D"}, {"emspace", "\xE2\x80\x83"}, {"enspace", "\xE2\x80\x82"},
            {"qmspace", "\xE2\x80\x85"}};
        const auto found = characters.find(word);
        return found == characters.end() ? nullptr : found->second;
    }

    void unicodeCharacter(long parameter) {
        flushBytes();
        auto unit = static_cast<char32_t>(parameter < 0 ? parameter + 65536 : parameter) & 0xFFFF;
        m_skip = static_cast<std::size_t>(state().unicodeSkip);
        if (unit >= 0xD800 && unit < 0xDC00) {
            m_highSurrogate = unit;
            return;
        }
        if (unit >= 0xDC00 && unit < 0xE000) {
            // A low half without a high one before it writes nothing.
            if (!m_highSurrogate) return;
            unit = 0x10000 + ((*m_highSurrogate - 0xD800) << 10) + (unit - 0xDC00);
        }
        // Also forgets a high half that was followed by an ordinary character, so it cannot pair
        // with a later low half.
        m_highSurrogate.reset();
        std::string utf8;
        text::appendCodePoint(utf8, unit);
        text(utf8);
    }

    void byte(char c) {
        if (m_skip > 0) {
            --m_skip;
            return;
        }
        const Destination destination = state().destination;
        if (destination == Destination::FontTable) {
            // A semicolon ends a font table entry and is not part of its name.
            if (c == ';') finishFont();
            else m_fontName += c;
            return;
        }
        if (destination == Destination::StyleSheet) {
            if (c == ';') finishStyle();
            else if (m_styleEntry.name.size() < 256) m_styleEntry.name += c;
            return;
        }
        if (destination == Destination::FieldInstruction) {
            if (state().field >= 0) {
                auto& instruction = m_fieldInstructions[static_cast<std::size_t>(state().field)];
                // Instructions are kept as raw bytes without decoding, up to 4096 of them; the
                // rest is dropped.
                if (instruction.size() < 4096) instruction += c;
            }
            return;
        }
        if (destination != Destination::Text && destination != Destination::Marker) return;
        // Not decoded yet, because a multi-byte character arrives one byte at a time.
        m_bytesPending += c;
    }

    // The pending bytes in the code page of the font they are set in (its \fcharset), else in
    // the document's.
    void flushBytes() {
        // Has to run before the font, the group or the paragraph changes and before UTF-8 is added
        // directly; otherwise bytes would be decoded in the wrong code page or land out of order.
        if (m_bytesPending.empty()) return;
        int codePage = m_codePage;
        if (!m_stack.empty()) {
            const auto font = m_fontCodePages.find(state().font);
            if (font != m_fontCodePages.end()) codePage = font->second;
        }
        // Decoders are made on first use and kept, as text often switches back and forth between
        // fonts.
        auto& decoder = m_decoders[codePage];
        if (!decoder) decoder = std::make_unique<text::CodePageDecoder>(codePage);
        const std::string decoded = decoder->decode(m_bytesPending);
        m_bytesPending.clear();
        text(decoded);
    }

    void finishFont() {
        std::string name(text::trimWhiteSpace(m_fontName));
        // Either sign is enough: the \fmodern family or a known monospace name.
        m_monospaceFonts[m_font] = m_fontIsModern || isMonospaceFamily(name);
        if (m_fontCodePage > 0 && m_fontCodePages.size() < 10'000) m_fontCodePages[m_font] = m_fontCodePage;
        // An empty name marks the entry as finished for closeGroup and for the next \f.
        m_fontName.clear();
    }

    // A paragraph style of the style sheet: its name says whether it is a heading or code.
    void finishStyle() {
        StyleEntry entry = std::move(m_styleEntry);
        // Reset before the size check, so the next entry starts clean even when this one is not
        // stored.
        m_styleEntry = {};
        if (m_styles.size() >= 10'000) return;
        const std::string name(text::trimWhiteSpace(entry.name));
        // An explicit \outlinelevel wins over a level guessed from the name.
        if (!entry.outlineLevel) entry.outlineLevel = headingLevelOfStyleName(name);
        entry.isCode = isCodeStyleName(name);
        m_styles[entry.number] = std::move(entry);
    }

    // The heading level and whether it is code, by a paragraph style and those it is based on.
    std::pair<int, bool> styleTraits(int number) const {
        // The nearest style with a heading level decides the level, while one code style anywhere
        // on the chain is enough for code. A style without a level, based on one with level 2,
        // gives 2.
        int level = 0;
        bool isCode = false;
        // The limit of 16 steps also ends chains that loop, such as style 1 based on 2 and 2 based
        // on 1.
        for (int depth = 0; depth < 16; ++depth) {
            const auto found = m_styles.find(number);
            if (found == m_styles.end()) break;
            if (!level) level = found->second.outlineLevel;
            isCode = isCode || found->second.isCode;
            if (found->second.basedOn < 0 || found->second.basedOn == number) break;
            number = found->second.basedOn;
        }
        return {level, isCode};
    }

    // Adds UTF-8 to the open paragraph, extending the last run if the formatting is the same. Text
    // for destinations other than Text and Marker is discarded.
    void text(std::string_view utf8) {
        if (m_stack.empty() || utf8.empty()) return;
        const GroupState& group = state();
        if (group.destination != Destination::Text && group.destination != Destination::Marker) return;
        const bool isMarker = group.destination == Destination::Marker;
        const auto monospace = m_monospaceFonts.find(group.font);
        const FontTraits font{group.halfPoints / 2.0, group.bold, group.italic,
                              monospace != m_monospaceFonts.end() && monospace->second};
        const std::optional<std::int64_t> strike = group.strike ? std::optional<std::int64_t>(1) : std::nullopt;
        if (!m_pending.empty()) {
            auto& [last, lastIsMarker] = m_pending.back();
            // Marker and text runs stay apart because endParagraph may drop the markers. A note's
            // mark is not extended either, so the text after it gets its own run.
            if (lastIsMarker == isMarker && !last.note && last.font == font && last.strikethrough == strike && last.link == group.link &&
                last.isUnderlined == group.underline) {
                last.text += utf8;
                return;
            }
        }
        StyledRun run;
        run.text = std::string(utf8);
        run.font = font;
        run.strikethrough = strike;
        run.link = group.link;
        run.isUnderlined = group.underline;
        m_pending.emplace_back(std::move(run), isMarker);
    }

    // A footnote's group: its text is read into a text of its own while the paragraph around its
    // mark waits. Notes inside a note are skipped.
    void openNote() {
        // A set m_note means a note is already open; just one can be read at a time.
        if (m_note) {
            state().destination = Destination::Skip;
            return;
        }
        state().opensNote = true;
        state().paragraph = {};
        m_note.emplace();
        // Leaves m_pending empty for the note's own paragraphs and keeps the interrupted one until
        // closeNote swaps it back.
        std::swap(m_note->pending, m_pending);
        m_note->table = {m_isInTable, m_table, m_row, m_column, m_nested};
        // A table inside the note thus starts at its own first row, even if the mark stands in a
        // cell.
        m_isInTable = false;
    }

    // Stores the finished note and resumes the paragraph around its mark. closeGroup has ended the
    // note's last paragraph before this, so what is swapped back out is empty.
    void closeNote(const GroupState& closing) {
        StyledText text = std::move(m_note->text);
        std::swap(m_note->pending, m_pending);
        std::tie(m_isInTable, m_table, m_row, m_column, m_nested) = m_note->table;
        m_note.reset();
        m_text.notes.push_back(std::move(text));
        StyledRun mark;
        mark.text = "\xEF\xBF\xBC";  // U+FFFC stands in for the mark
        mark.font = FontTraits{closing.halfPoints / 2.0, false, false, false};
        // Taken after the note was added, so notes are numbered from 1.
        mark.note = m_text.notes.size();
        m_pending.emplace_back(std::move(mark), false);
    }

    // What ends along with a paragraph: nothing more, a cell of the outermost table, or a cell of
    // a nested one.
    enum class CellEnd { None, Cell, NestedCell };

    // Turns the pending runs into a finished paragraph: finds its table place, heading level and
    // list formats, stores the runs with a shared style, then moves the table position on.
    void endParagraph(CellEnd cellEnd) {
        flushBytes();
        // The document's last paragraph may end with the document's group, without a \par.
        const ParagraphState paragraph = m_stack.empty() ? ParagraphState{} : state().paragraph;
        auto style = std::make_shared<ParagraphStyle>();
        // A cell mark puts the paragraph in a table even if \intbl is missing.
        if (paragraph.inTable || cellEnd != CellEnd::None) {
            if (!m_isInTable) {
                m_isInTable = true;
                m_row = 0;
                m_column = 0;
                m_nested.clear();
            }
            style->cell = ParagraphStyle::Cell{m_table, m_row, m_column, std::nullopt};
            if (const std::size_t depth = nestingDepth(paragraph.tableDepth, cellEnd == CellEnd::NestedCell); depth > 0) {
                style->cell->nested = nestedPlace(depth);
                style->cell->deeper.assign(m_nested.begin() + 1, m_nested.begin() + static_cast<std::ptrdiff_t>(depth));
            }
        } else if (m_isInTable) {
            // The first paragraph outside ends the table, and the next table gets a new number.
            m_isInTable = false;
            ++m_table;
        }
        const auto [styleLevel, isCodeStyle] = styleTraits(paragraph.style);
        // The paragraph's own outline level takes precedence over its style's.
        const int outlineLevel = paragraph.outlineLevel > 0 ? paragraph.outlineLevel : styleLevel;
        // A heading numbered through the outline ("1.2 Scope") stays a heading, its number kept
        // as the text shows it.
        const bool isHeading = outlineLevel > 0;
        if (!isHeading && paragraph.listOverride > 0) {
            const auto list = m_overrides.find(paragraph.listOverride);
            const auto levels = list == m_overrides.end() ? m_lists.end() : m_lists.find(list->second);
            // One format for each level from the outermost down: \ilvl1 in a list of decimal and
            // lower-alpha levels gives both, in that order. Levels that cannot be found count as
            // bullets.
            for (int level = 0; level <= paragraph.listLevel; ++level)
                style->listMarkerFormats.push_back(levels != m_lists.end() && static_cast<std::size_t>(level) < levels->second.size()
                                                       ? levels->second[static_cast<std::size_t>(level)]
                                                       : "{disc}");
        } else if (!isHeading && paragraph.oldListFormat) {
            // The older form knows a single format, so it is repeated for the outer levels: level
            // 2 gives three copies.
            style->listMarkerFormats.assign(static_cast<std::size_t>(paragraph.oldListLevel) + 1, *paragraph.oldListFormat);
        }
        style->headerLevel = outlineLevel;
        style->isCode = isCodeStyle && !isHeading;
        // With a list format known, the drawn marker would show the number or bullet twice.
        // Otherwise, as in a numbered heading, it stays as text.
        const bool dropsMarkers = !style->listMarkerFormats.empty();
        // While a note is open, its paragraphs go to the note's own text.
        StyledText& out = m_note ? m_note->text : m_text;
        m_budget.add(sizeof(ParagraphStyle));
        for (auto& [run, isMarker] : m_pending) {
            if (isMarker && dropsMarkers) continue;
            run.paragraph = style;
            m_budget.add(run);
            out.runs.push_back(std::move(run));
        }
        m_pending.clear();
        // The line feed is a run of its own with the paragraph's style, so an empty paragraph or
        // table cell still leaves a trace.
        StyledRun end;
        end.text = "\n";
        end.paragraph = style;
        m_budget.add(end);
        out.runs.push_back(std::move(end));
        if (cellEnd == CellEnd::NestedCell) {
            const std::size_t depth = nestingDepth(paragraph.tableDepth, true);
            // Moved on only now, since the style above had to record the place of the cell just
            // ended.
            ++nestedPlace(depth).column;
            endNestedTables(depth);
        }
        if (cellEnd == CellEnd::Cell) {
            ++m_column;
            endNestedTables(0);
        }
    }

    // How many tables deep below the outermost a paragraph stands (\itap 2 is one), at most as
    // deep as we keep; a nested cell's end is at least one.
    static std::size_t nestingDepth(int tableDepth, bool isNestedCell) {
        // \itap3 gives 2 and \itap1 gives 0, but a \nestcell at \itap1 still gives 1.
        const int depth = std::max(tableDepth - 1, isNestedCell ? 1 : 0);
        return std::min(static_cast<std::size_t>(depth), maxNestedTables);
    }

    // Needs a depth of at least 1. Missing levels are added on demand, which can invalidate
    // references from earlier calls.
    ParagraphStyle::Cell::Nested& nestedPlace(std::size_t depth) {
        if (m_nested.size() < depth) m_nested.resize(depth);
        return m_nested[depth - 1];
    }

    // A cell's end ends the tables nested in it: text after it at those depths is in new ones.
    void endNestedTables(std::size_t depth) {
        // Starts one level below the given depth, and 0 covers all levels. A place of table 0, row
        // 2, column 1 becomes table 1, row 0, column 0.
        for (std::size_t level = depth; level < m_nested.size(); ++level) m_nested[level] = {m_nested[level].table + 1, 0, 0};
    }

    std::string_view m_bytes;
    std::size_t m_at = 0;
    // Shared by the document and its notes, as both are written in endParagraph.
    StyledTextBudget m_budget;
    std::vector<GroupState> m_stack;
    std::map<int, std::unique_ptr<text::CodePageDecoder>> m_decoders;  // by code page
    // Used until \ansicpg names another, and for fonts without a code page of their own.
    int m_codePage = 1252;
    std::string m_bytesPending;
    std::size_t m_skip = 0;
    std::optional<char32_t> m_highSurrogate;

    int m_defaultFont = -1;
    int m_font = -1;
    bool m_fontIsModern = false;
    int m_fontCodePage = 0;  // the font table entry's, 0 for the document's
    std::string m_fontName;
    std::unordered_map<int, bool> m_monospaceFonts;
    std::unordered_map<int, int> m_fontCodePages;  // fonts whose \fcharset names a code page

    struct StyleEntry {
        int number = 0;  // an entry without \s is style 0, the normal style
        // -1 for none, which ends the chain in styleTraits.
        int basedOn = -1;
        int outlineLevel = 0;
        bool isCode = false;
        std::string name;
    };
    StyleEntry m_styleEntry;  // the style sheet's entry being read
    std::unordered_map<int, StyleEntry> m_styles;

    // Levels of the \list being read, outermost first.
    std::vector<std::string> m_listLevels;
    std::map<int, std::vector<std::string>> m_lists;  // \listid → level formats
    std::map<int, int> m_overrides;                   // \ls → \listid
    // The last \listid seen in the override table, waiting for its \ls.
    int m_overrideList = 0;

    // Indexed by GroupState::field, so entries must keep their positions.
    std::vector<std::string> m_fieldInstructions;

    std::vector<std::pair<StyledRun, bool>> m_pending;  // the open paragraph; true for marker runs
    bool m_isInTable = false;
    std::size_t m_table = 0, m_row = 0, m_column = 0;
    static constexpr std::size_t maxNestedTables = 32;
    // The places in the tables nested in the current cell, outermost first.
    std::vector<ParagraphStyle::Cell::Nested> m_nested;
    struct Note {
        StyledText text;
        std::vector<std::pair<StyledRun, bool>> pending;  // the document's paragraph around the mark
        // In the order closeNote unpacks it: whether in a table, then table, row, column and
        // nested places.
        std::tuple<bool, std::size_t, std::size_t, std::size_t, std::vector<ParagraphStyle::Cell::Nested>> table;
    };
    std::optional<Note> m_note;  // the footnote being read
    StyledText m_text;
};

}  // namespace

// Throws RtfFailure for input that is not RTF or is nested too deeply.
StyledText rtfText(std::string_view bytes) { return RtfReader(bytes).read(); }

}  // namespace quarrix::MarkdownOps
