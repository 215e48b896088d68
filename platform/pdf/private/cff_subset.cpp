/*
 * Cuts the CFF outlines of an OpenType font down to chosen glyphs without renumbering: dropped
 * glyphs and uncalled subroutines shrink to one-byte stubs, so glyph numbers and call numbers stay
 * valid. The container is split into tables, the CFF table is parsed into views of the input
 * bytes, and the kept charstrings are run to learn which subroutines they call. The pieces are
 * then laid out afresh, which means that the offsets held in DICTs must be recomputed before
 * anything is joined. Input that cannot be parsed gives an empty string instead of a font.
 */
#include "platform/pdf/private/cff_subset.h"

#include "platform/pdf/private/sfnt.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

namespace quarrix::pdf::detail {

namespace {

// An INDEX structure: where it starts, where it ends, and its items.
struct Index {
    size_t start = 0;
    size_t end = 0;
    // Views into the CFF bytes, not copies, so the font data must outlive the Index.
    std::vector<std::string_view> items;
};

std::optional<Index> readIndex(std::string_view cff, size_t at) {
    Index index;
    index.start = at;
    const size_t count = read16(cff, at);
    if (at + 2 > cff.size()) return std::nullopt;
    // An empty INDEX is its two count bytes alone, with no offset size and no offsets.
    if (count == 0) {
        index.end = at + 2;
        return index;
    }
    const size_t offsetSize = at + 2 < cff.size() ? std::uint8_t(cff[at + 2]) : 0;
    if (offsetSize < 1 || offsetSize > 4) return std::nullopt;
    const size_t offsets = at + 3;
    // There is one offset more than items, the last marking the end of the data. With two items
    // and one-byte offsets at 0, the offsets fill bytes 3 to 5 and data is 5, so that offset 1
    // means byte 6.
    const size_t data = offsets + (count + 1) * offsetSize - 1;  // offsets count from 1
    if (data > cff.size()) return std::nullopt;
    const auto offsetAt = [&](size_t i) {
        size_t value = 0;
        for (size_t b = 0; b < offsetSize; ++b) value = (value << 8) | std::uint8_t(cff[offsets + i * offsetSize + b]);
        return value;
    };
    for (size_t i = 0; i < count; ++i) {
        const size_t from = offsetAt(i);
        const size_t to = offsetAt(i + 1);
        // Offsets must start at 1 or more, never run backwards and stay inside the table, or the
        // substr below would be given a wrapped length.
        if (from < 1 || to < from || data + to > cff.size()) return std::nullopt;
        index.items.push_back(cff.substr(data + from, to - from));
    }
    // The byte just past the last item, where the next of the consecutive INDEXes begins.
    index.end = data + offsetAt(count);
    return index;
}

// An INDEX of `items`, its offsets as wide as the data needs: a CID-keyed font keeps tens of
// thousands of (mostly empty) glyphs, whose offsets would otherwise take more room than they do.
std::string writeIndex(const std::vector<std::string_view>& items) {
    std::string index;
    put16(index, static_cast<std::uint32_t>(items.size()));
    if (items.empty()) return index;
    // Starts at 1 like the offsets, so total equals the last and largest offset. 254 bytes of data
    // give 255 and fit one-byte offsets; 255 bytes give 256 and need two.
    size_t total = 1;
    for (const auto& item : items) total += item.size();
    const int offsetSize = total < 0x100 ? 1 : total < 0x10000 ? 2 : total < 0x1000000 ? 3 : 4;
    index += char(offsetSize);
    const auto putOffset = [&](size_t offset) {
        for (int b = offsetSize - 1; b >= 0; --b) index += char((offset >> (8 * b)) & 0xff);
    };
    size_t offset = 1;
    putOffset(offset);
    // The offset advances before it is written, so this puts down the end of each item, which is
    // also the start of the next.
    for (const auto& item : items) putOffset(offset += item.size());
    for (const auto& item : items) index += item;
    return index;
}

// One entry of a DICT: its operands as written and as numbers (integers only are needed), and
// its operator (12 x written as 1200 + x).
struct DictEntry {
    // Kept as raw bytes so that an entry nobody changes is written back exactly, reals included.
    std::vector<std::string_view> operands;
    // Runs parallel to operands; a real holds its place here with the value 0.
    std::vector<long> values;
    int op = 0;
};

// Operands come before their operator in a DICT, so they gather in entry until an operator byte
// closes it. Operands left at the end without an operator are dropped. The views point into the
// given bytes.
std::optional<std::vector<DictEntry>> readDict(std::string_view dict) {
    std::vector<DictEntry> entries;
    DictEntry entry;
    size_t at = 0;
    while (at < dict.size()) {
        const int b0 = std::uint8_t(dict[at]);
        const size_t start = at;
        long value = 0;
        if (b0 <= 21) {
            entry.op = b0;
            ++at;
            if (b0 == 12) {
                if (at >= dict.size()) return std::nullopt;
                entry.op = 1200 + std::uint8_t(dict[at++]);
            }
            entries.push_back(std::move(entry));
            // Clears the moved-from entry so that the next operator starts with no operands.
            entry = {};
            continue;
        }
        if (b0 >= 32 && b0 <= 246) {
            value = b0 - 139;
            at += 1;
        } else if (b0 >= 247 && b0 <= 250) {
            if (at + 2 > dict.size()) return std::nullopt;
            // The two-byte forms carry on where the one-byte form stops at 107: bytes 247, 0 give
            // 108 and 250, 255 give 1131.
            value = (b0 - 247) * 256 + std::uint8_t(dict[at + 1]) + 108;
            at += 2;
        } else if (b0 >= 251 && b0 <= 254) {
            if (at + 2 > dict.size()) return std::nullopt;
            // The negative mirror of the case above: 251, 0 gives -108 and 254, 255 gives -1131.
            value = -(b0 - 251) * 256 - std::uint8_t(dict[at + 1]) - 108;
            at += 2;
        } else if (b0 == 28) {
            value = static_cast<std::int16_t>(read16(dict, at + 1));
            at += 3;
        } else if (b0 == 29) {
            value = static_cast<std::int32_t>(read32(dict, at + 1));
            at += 5;
        } else if (b0 == 30) {  // a real: nibbles up to an end nibble
            // The end nibble may sit in either half of a byte, so both are tested, and the step
            // after the loop passes the byte that holds it. If the data runs out first, that step
            // leaves at beyond the end and the check below refuses the DICT.
            ++at;
            while (at < dict.size() && (std::uint8_t(dict[at]) & 0x0f) != 0x0f && (std::uint8_t(dict[at]) >> 4) != 0x0f) ++at;
            ++at;
        } else {
            return std::nullopt;
        }
        // Catches an operand cut short by the end of the DICT before a view of it is taken.
        if (at > dict.size()) return std::nullopt;
        entry.operands.push_back(dict.substr(start, at - start));
        entry.values.push_back(value);
    }
    return entries;
}

// Always five bytes, even for 0, although DICTs have shorter forms. The layout relies on this: a
// DICT measured with zero offsets keeps its size once the real ones are put in.
std::string fiveByteInteger(std::uint32_t value) {
    std::string bytes(1, char(29));
    put32(bytes, value);
    return bytes;
}

// The length of a charset of `glyphCount` glyphs at `at`.
std::optional<size_t> charsetLength(std::string_view cff, size_t at, size_t glyphCount) {
    if (at >= cff.size()) return std::nullopt;
    const int format = std::uint8_t(cff[at]);
    // Glyph 0 is implied and not stored. The glyph count must be at least 1 or the subtraction
    // wraps; subsetCff refuses a font without glyphs before it gets here.
    if (format == 0) return 1 + 2 * (glyphCount - 1);
    if (format != 1 && format != 2) return std::nullopt;
    const size_t rangeSize = format == 1 ? 3 : 4;
    size_t covered = 0;
    size_t length = 1;
    while (covered < glyphCount - 1) {
        if (at + length + rangeSize > cff.size()) return std::nullopt;
        const size_t left = format == 1 ? std::uint8_t(cff[at + length + 2]) : read16(cff, at + length + 2);
        // A range covers its first glyph and the `left` ones after it. For 10 glyphs, one format 1
        // range with 8 left covers the 9 stored glyphs, and the length is 4.
        covered += left + 1;
        length += rangeSize;
    }
    return length;
}

// The low seven bits give the format: 0 has one byte a code, 1 has two bytes a range. The high bit
// announces a supplement after them, a count byte and three bytes for each entry. Five codes and
// two supplements take 2 + 5 + 1 + 6 = 14 bytes.
std::optional<size_t> encodingLength(std::string_view cff, size_t at) {
    if (at + 2 > cff.size()) return std::nullopt;
    const int format = std::uint8_t(cff[at]);
    const size_t count = std::uint8_t(cff[at + 1]);
    size_t length = 2 + ((format & 0x7f) == 0 ? count : 2 * count);
    if ((format & 0x7f) > 1) return std::nullopt;
    if (format & 0x80) {
        if (at + length >= cff.size()) return std::nullopt;
        length += 1 + 3 * std::uint8_t(cff[at + length]);
    }
    return length;
}

// A DICT written anew: each entry as it was, except the operators in `operands`, whose operands
// are given.
std::string writeDict(const std::vector<DictEntry>& entries, const std::map<int, std::string>& operands) {
    // An operator in the map that the DICT lacks is not added; the map only replaces operands of
    // entries already there. Order is kept.
    std::string dict;
    for (const DictEntry& entry : entries) {
        if (const auto replaced = operands.find(entry.op); replaced != operands.end()) dict += replaced->second;
        else
            for (const auto& operand : entry.operands) dict += operand;
        if (entry.op >= 1200) {
            dict += char(12);
            dict += char(entry.op - 1200);
        } else {
            dict += char(entry.op);
        }
    }
    return dict;
}

// The length of an FDSelect of `glyphCount` glyphs at `at`.
std::optional<size_t> fdSelectLength(std::string_view cff, size_t at, size_t glyphCount) {
    if (at >= cff.size()) return std::nullopt;
    const int format = std::uint8_t(cff[at]);
    if (format == 0) return 1 + glyphCount;
    // Format byte, range count, three bytes a range (first glyph and font DICT), then a two-byte
    // sentinel: two ranges take 11 bytes.
    if (format == 3) return 1 + 2 + 3 * static_cast<size_t>(read16(cff, at + 1)) + 2;
    return std::nullopt;
}

// The font DICT of each glyph, by the FDSelect at `at` (already measured).
std::vector<int> fontDictsOfGlyphs(std::string_view cff, size_t at, size_t glyphCount) {
    std::vector<int> dicts(glyphCount, 0);
    if (std::uint8_t(cff[at]) == 0) {
        for (size_t glyph = 0; glyph < glyphCount; ++glyph) dicts[glyph] = std::uint8_t(cff[at + 1 + glyph]);
        return dicts;
    }
    const size_t ranges = read16(cff, at + 1);
    for (size_t range = 0; range < ranges; ++range) {
        const size_t first = read16(cff, at + 3 + 3 * range);
        // A range ends where the next one starts, and the last ends at the sentinel. The loop
        // below also stops at the glyph count, so a sentinel that is too large cannot write past
        // dicts.
        const size_t next = range + 1 < ranges ? read16(cff, at + 6 + 3 * range) : read16(cff, at + 3 + 3 * ranges);
        const int dict = std::uint8_t(cff[at + 5 + 3 * range]);
        for (size_t glyph = first; glyph < std::min(next, glyphCount); ++glyph) dicts[glyph] = dict;
    }
    return dicts;
}

// A Private DICT with the local subroutines it addresses (relative to itself).
struct PrivatePart {
    std::vector<DictEntry> dict;
    std::optional<Index> subroutines;
};

// The offset is checked before the size so that the subtraction in the size check cannot wrap. A
// bad DICT or a bad subroutine INDEX fails the whole part; a DICT without subroutines is fine and
// leaves them unset.
std::optional<PrivatePart> readPrivate(std::string_view cff, long size, long offset) {
    if (size < 0 || offset < 0 || static_cast<size_t>(offset) > cff.size() ||
        static_cast<size_t>(size) > cff.size() - static_cast<size_t>(offset))
        return std::nullopt;
    const auto dict = readDict(cff.substr(static_cast<size_t>(offset), static_cast<size_t>(size)));
    if (!dict) return std::nullopt;
    PrivatePart part{*dict, std::nullopt};
    for (const DictEntry& entry : *dict)
        if (entry.op == 19 && !entry.values.empty()) {
            // Operator 19 counts from the start of the Private DICT: a DICT at 5000 with the value
            // 60 has its subroutines at 5060.
            part.subroutines = readIndex(cff, static_cast<size_t>(offset + entry.values[0]));
            if (!part.subroutines) return std::nullopt;
        }
    return part;
}

// Which subroutines the kept glyphs call, found by running their charstrings just far enough to
// know each call's number: the operand stack, and the stem count that says how many bytes a hint
// mask takes. A charstring that computes on the stack (arithmetic, storage) could call any
// subroutine; then every one is kept.
class SubroutineUse {
public:
    // Keeps references to both arguments, which must outlive this object. A null in locals stands
    // for a font DICT without local subroutines and still gets an empty list of marks, so that
    // positions match.
    SubroutineUse(const Index& global, const std::vector<const Index*>& locals)
        : m_global(global), m_locals(locals), m_usedGlobal(global.items.size(), false) {
        for (const Index* local : locals) m_usedLocal.emplace_back(local ? local->items.size() : 0, false);
    }

    // Follows the calls of one glyph's charstring, whose local subroutines are those of `local`.
    void follow(std::string_view charstring, size_t local) {
        // The stack, stem count and end flag belong to one glyph and start afresh, while the marks
        // of used subroutines add up over all calls of follow.
        m_stack.clear();
        m_stems = 0;
        m_local = local;
        m_isEnded = false;
        if (!m_keepsAll) run(charstring, 0);
    }

    bool keepsAll() const { return m_keepsAll; }
    const std::vector<bool>& usedGlobal() const { return m_usedGlobal; }
    const std::vector<bool>& usedLocal(size_t local) const { return m_usedLocal[local]; }

private:
    // Calls store the subroutine number less this bias, so small INDEXes can use short operands.
    // With 300 subroutines the bias is 107, and operand -107 calls number 0.
    static long bias(size_t count) { return count < 1240 ? 107 : count < 33900 ? 1131 : 32768; }

    // Takes the number off the stack, marks the subroutine and runs it on the same stack, as it
    // may use operands its caller pushed or leave some behind. A missing or out-of-range number
    // gives up the analysis, since the marks could no longer be relied on.
    void call(const Index& subroutines, std::vector<bool>& used, int depth) {
        if (m_stack.empty()) return giveUp();
        const long number = static_cast<long>(m_stack.back()) + bias(subroutines.items.size());
        m_stack.pop_back();
        if (number < 0 || static_cast<size_t>(number) >= subroutines.items.size()) return giveUp();
        used[static_cast<size_t>(number)] = true;
        run(subroutines.items[static_cast<size_t>(number)], depth + 1);
    }

    // Final for the whole font: the running loops stop, later glyphs are not followed, and the
    // subroutines are all written out, whatever was marked.
    void giveUp() { m_keepsAll = true; }

    void run(std::string_view code, int depth) {
        // Also what ends a subroutine that calls itself.
        if (depth > 32) return giveUp();
        size_t at = 0;
        // The end flag is tested here so that an endchar inside a subroutine stops its callers as
        // well.
        while (at < code.size() && !m_isEnded && !m_keepsAll) {
            const int b0 = std::uint8_t(code[at]);
            if (b0 == 28) {
                m_stack.push_back(static_cast<std::int16_t>(read16(code, at + 1)));
                at += 3;
            } else if (b0 >= 32 && b0 <= 246) {
                m_stack.push_back(b0 - 139);
                at += 1;
            } else if (b0 >= 247 && b0 <= 254) {
                const int b1 = at + 1 < code.size() ? std::uint8_t(code[at + 1]) : 0;
                m_stack.push_back(b0 <= 250 ? (b0 - 247) * 256 + b1 + 108 : -(b0 - 251) * 256 - b1 - 108);
                at += 2;
            } else if (b0 == 255) {
                // A 16.16 fixed-point number, which is why the stack holds doubles.
                m_stack.push_back(static_cast<std::int32_t>(read32(code, at + 1)) / 65536.0);
                at += 5;
            } else {
                ++at;
                switch (b0) {
                case 1: case 3: case 18: case 23:  // stems
                    // Each stem takes two operands. The first stem operator may carry the glyph's
                    // width as an extra one, which the integer division drops: five operands are
                    // two stems.
                    m_stems += static_cast<int>(m_stack.size() / 2);
                    m_stack.clear();
                    break;
                case 19: case 20:  // hint and counter masks: stems given just before count too
                    m_stems += static_cast<int>(m_stack.size() / 2);
                    m_stack.clear();
                    // The mask has one bit a stem, rounded up to bytes: 9 stems take 2. With a
                    // wrong count, mask bytes would be read as operators and false calls marked.
                    at += static_cast<size_t>((m_stems + 7) / 8);
                    break;
                case 10:
                    if (m_local >= m_locals.size() || !m_locals[m_local]) return giveUp();
                    call(*m_locals[m_local], m_usedLocal[m_local], depth);
                    break;
                case 29: call(m_global, m_usedGlobal, depth); break;
                // Returns to the caller's loop with the stack left as it is, unlike endchar below,
                // which ends the glyph.
                case 11: return;
                case 14: m_isEnded = true; return;
                case 12: {
                    const int b1 = at < code.size() ? std::uint8_t(code[at]) : 0;
                    ++at;
                    if (b1 < 34 || b1 > 37) return giveUp();  // arithmetic and storage; flex clears
                    m_stack.clear();
                    break;
                }
                // The remaining operators, such as moves, lines and curves, use up the whole
                // stack.
                default: m_stack.clear();
                }
            }
        }
    }

    const Index& m_global;
    const std::vector<const Index*>& m_locals;
    std::vector<bool> m_usedGlobal;
    std::vector<std::vector<bool>> m_usedLocal;
    std::vector<double> m_stack;
    int m_stems = 0;
    size_t m_local = 0;
    bool m_isEnded = false;
    bool m_keepsAll = false;
};

// The subroutines of an INDEX with those no kept glyph calls emptied (to a bare return: readers
// refuse a font with an empty one), so the others keep their numbers.
std::string keptSubroutines(const Index& subroutines, const std::vector<bool>& used, bool keepsAll) {
    // Static because kept holds views of it; it has to stay in place until writeIndex has copied
    // the bytes.
    static const std::string emptySubroutine(1, char(11));  // return
    std::vector<std::string_view> kept;
    for (size_t i = 0; i < subroutines.items.size(); ++i)
        kept.push_back(keepsAll || used[i] ? subroutines.items[i] : emptySubroutine);
    return writeIndex(kept);
}

// A Private DICT followed by its local subroutines, which it addresses as its own size.
struct WrittenPrivate {
    std::string bytes;
    // The DICT alone, without the subroutines after it: this is the size that operator 18 states.
    size_t dictSize = 0;
};

WrittenPrivate writePrivate(const PrivatePart& part, const std::string& subroutines) {
    WrittenPrivate written;
    if (!part.subroutines) {
        written.bytes = writeDict(part.dict, {});
        written.dictSize = written.bytes.size();
        return written;
    }
    // Written once with a zero only to learn the size. As the subroutines follow directly, that
    // size is also their offset: a DICT of 40 bytes gets the operand 40.
    written.dictSize = writeDict(part.dict, {{19, fiveByteInteger(0)}}).size();
    written.bytes = writeDict(part.dict, {{19, fiveByteInteger(static_cast<std::uint32_t>(written.dictSize))}}) + subroutines;
    return written;
}

// Reads the structure, copies or rebuilds each piece, finds the subroutines in use, and only then
// works out offsets, since these depend on the final size of every piece before them. An empty
// result means that no subset could be made.
std::string subsetCff(std::string_view cff, const std::set<int>& glyphs) {
    if (cff.size() < 4) return {};
    const size_t headerSize = std::uint8_t(cff[2]);
    // The four INDEXes stand back to back after the header, so each is found from the end of the
    // one before.
    const auto names = readIndex(cff, headerSize);
    if (!names) return {};
    const auto topDicts = readIndex(cff, names->end);
    // One font a table: the code below rewrites a single Top DICT.
    if (!topDicts || topDicts->items.size() != 1) return {};
    const auto strings = readIndex(cff, topDicts->end);
    if (!strings) return {};
    const auto globalSubrs = readIndex(cff, strings->end);
    if (!globalSubrs) return {};
    const auto top = readDict(topDicts->items[0]);
    if (!top) return {};

    // Those that start at -1 are absent until seen. Charset and encoding start at 0, the
    // predefined ones a font gets when its Top DICT does not name any.
    long charset = 0, encoding = 0, charStrings = -1, privateSize = 0, privateOffset = -1, fdArray = -1, fdSelect = -1;
    bool isCidKeyed = false;
    for (const DictEntry& entry : *top) {
        if (entry.op == 1230) isCidKeyed = true;
        if (entry.op == 1206 && !entry.values.empty() && entry.values[0] != 2) return {};  // not Type 2 charstrings
        if (entry.values.empty()) continue;
        if (entry.op == 15) charset = entry.values[0];
        if (entry.op == 16) encoding = entry.values[0];
        if (entry.op == 17) charStrings = entry.values[0];
        if (entry.op == 1236) fdArray = entry.values[0];
        if (entry.op == 1237) fdSelect = entry.values[0];
        if (entry.op == 18 && entry.values.size() == 2) {
            privateSize = entry.values[0];
            privateOffset = entry.values[1];
        }
    }
    if (charStrings < 0 || (isCidKeyed && (fdArray < 0 || fdSelect < 0))) return {};
    const auto outlines = readIndex(cff, static_cast<size_t>(charStrings));
    if (!outlines || outlines->items.empty()) return {};
    const size_t glyphCount = outlines->items.size();

    // Pieces copied as they are: a name-keyed font's charset and encoding, a CID-keyed font's
    // FDSelect. A CID-keyed font's charset becomes the identity, so each glyph is the CID of its
    // own number, which is how the copy's text addresses it.
    std::string charsetBytes;
    std::string_view encodingBytes, fdSelectBytes;
    if (isCidKeyed) {
        // One format 2 range from CID 1 covers everything after glyph 0: for 1000 glyphs it has
        // 998 left, which makes 1 to 999. A font of one glyph has no range to write, so format 0
        // stands alone.
        charsetBytes = std::string(1, char(glyphCount > 1 ? 2 : 0));
        if (glyphCount > 1) {
            put16(charsetBytes, 1);
            put16(charsetBytes, static_cast<std::uint32_t>(glyphCount - 2));
        }
        const auto length = fdSelectLength(cff, static_cast<size_t>(fdSelect), glyphCount);
        if (!length || fdSelect + *length > cff.size()) return {};
        fdSelectBytes = cff.substr(static_cast<size_t>(fdSelect), *length);
    } else if (charset > 2) {
        const auto length = charsetLength(cff, static_cast<size_t>(charset), glyphCount);
        if (!length || charset + *length > cff.size()) return {};
        // Values 0 to 2 name predefined charsets and are not offsets; those leave charsetBytes
        // empty and the Top DICT entry as it was.
        charsetBytes = std::string(cff.substr(static_cast<size_t>(charset), *length));
    }
    // Encodings 0 and 1 are predefined in the same way.
    if (!isCidKeyed && encoding > 1) {
        const auto length = encodingLength(cff, static_cast<size_t>(encoding));
        if (!length || encoding + *length > cff.size()) return {};
        encodingBytes = cff.substr(static_cast<size_t>(encoding), *length);
    }

    // The Private DICTs: one, or one for each font DICT of a CID-keyed font.
    std::optional<Index> fontDicts;
    std::vector<std::vector<DictEntry>> fontDictEntries;
    // Runs parallel to fontDictEntries in a CID-keyed font; a font DICT without a Private DICT
    // gets an empty place, so that FDSelect numbers still find theirs.
    std::vector<std::optional<PrivatePart>> privates;
    if (isCidKeyed) {
        fontDicts = readIndex(cff, static_cast<size_t>(fdArray));
        if (!fontDicts || fontDicts->items.empty()) return {};
        for (const std::string_view item : fontDicts->items) {
            const auto dict = readDict(item);
            if (!dict) return {};
            fontDictEntries.push_back(*dict);
            std::optional<PrivatePart> part;
            for (const DictEntry& entry : *dict)
                if (entry.op == 18 && entry.values.size() == 2) {
                    part = readPrivate(cff, entry.values[0], entry.values[1]);
                    if (!part) return {};
                }
            privates.push_back(std::move(part));
        }
    } else if (privateOffset >= 0) {
        auto part = readPrivate(cff, privateSize, privateOffset);
        if (!part) return {};
        privates.push_back(std::move(part));
    }
    // A name-keyed font has its one Private DICT at position 0, which the zeros select.
    std::vector<int> glyphDicts(glyphCount, 0);
    if (isCidKeyed) glyphDicts = fontDictsOfGlyphs(cff, static_cast<size_t>(fdSelect), glyphCount);

    static const std::string emptyGlyph(1, char(14));  // endchar
    std::vector<const Index*> locals;
    // Points into privates, which must not grow or be reassigned while these pointers and use are
    // alive.
    for (const auto& part : privates) locals.push_back(part && part->subroutines ? &*part->subroutines : nullptr);
    SubroutineUse use(*globalSubrs, locals);
    std::vector<std::string_view> kept;
    for (size_t glyph = 0; glyph < glyphCount; ++glyph) {
        // Glyph 0, the one shown for missing characters, stays whether asked for or not.
        const bool keeps = glyph == 0 || glyphs.count(static_cast<int>(glyph));
        kept.push_back(keeps ? outlines->items[glyph] : emptyGlyph);
        // Dropped glyphs are not followed, so subroutines that serve them alone remain unmarked.
        if (keeps) use.follow(outlines->items[glyph], static_cast<size_t>(glyphDicts[glyph]));
    }
    const std::string newOutlines = writeIndex(kept);
    const std::string newGlobalSubrs = keptSubroutines(*globalSubrs, use.usedGlobal(), use.keepsAll());
    std::vector<WrittenPrivate> writtenPrivates;
    for (size_t i = 0; i < privates.size(); ++i)
        writtenPrivates.push_back(privates[i] ? writePrivate(*privates[i], privates[i]->subroutines
                                                                               ? keptSubroutines(*privates[i]->subroutines, use.usedLocal(i), use.keepsAll())
                                                                               : std::string())
                                              : WrittenPrivate{});

    // Every offset is written in five bytes, so each DICT's size is known before the offsets.
    struct Places {
        size_t charset = 0, encoding = 0, fdSelect = 0, outlines = 0, fdArray = 0;
        std::vector<size_t> privates;
    };
    // Called twice, first with zeros to measure and then with the real places. Which operators it
    // replaces depends on the font and not on the offsets, so both results have the same size.
    // Predefined charset and encoding numbers are left alone, as an offset there would be wrong.
    const auto topWith = [&](const Places& at) {
        std::map<int, std::string> operands{{17, fiveByteInteger(static_cast<std::uint32_t>(at.outlines))}};
        if (isCidKeyed || charset > 2) operands[15] = fiveByteInteger(static_cast<std::uint32_t>(at.charset));
        if (!isCidKeyed && encoding > 1) operands[16] = fiveByteInteger(static_cast<std::uint32_t>(at.encoding));
        if (isCidKeyed) {
            operands[1236] = fiveByteInteger(static_cast<std::uint32_t>(at.fdArray));
            operands[1237] = fiveByteInteger(static_cast<std::uint32_t>(at.fdSelect));
        } else if (!writtenPrivates.empty()) {
            // Operator 18 takes the size first, then the offset.
            operands[18] = fiveByteInteger(static_cast<std::uint32_t>(writtenPrivates[0].dictSize)) +
                           fiveByteInteger(static_cast<std::uint32_t>(at.privates[0]));
        }
        return writeDict(*top, operands);
    };
    const auto fontDictsWith = [&](const Places& at) {
        std::vector<std::string> dicts;
        for (size_t i = 0; i < fontDictEntries.size(); ++i) {
            std::map<int, std::string> operands;
            if (privates[i])
                operands[18] = fiveByteInteger(static_cast<std::uint32_t>(writtenPrivates[i].dictSize)) +
                               fiveByteInteger(static_cast<std::uint32_t>(at.privates[i]));
            dicts.push_back(writeDict(fontDictEntries[i], operands));
        }
        return dicts;
    };
    const auto indexOf = [](const std::vector<std::string>& items) {
        return writeIndex(std::vector<std::string_view>(items.begin(), items.end()));
    };
    const std::string head(cff.substr(0, headerSize));
    const std::string_view nameBytes = cff.substr(names->start, names->end - names->start);
    // Strings are copied whole because charset and DICT entries refer to them by number.
    const std::string_view stringBytes = cff.substr(strings->start, strings->end - strings->start);

    Places places;
    places.privates.assign(writtenPrivates.size(), 0);
    // The sizes do not depend on the offsets; a first pass with zeros measures them.
    const size_t topIndexSize = indexOf({topWith(places)}).size();
    const size_t fontDictsSize = isCidKeyed ? indexOf(fontDictsWith(places)).size() : 0;
    // These sums must follow the order in which the pieces are appended below; moving a piece
    // means changing both. With a head of 4, names of 20, a Top DICT INDEX of 60, strings of 100
    // and global subroutines of 2, the charset lies at 186.
    places.charset = head.size() + nameBytes.size() + topIndexSize + stringBytes.size() + newGlobalSubrs.size();
    places.encoding = places.charset + charsetBytes.size();
    places.fdSelect = places.encoding + encodingBytes.size();
    places.outlines = places.fdSelect + fdSelectBytes.size();
    places.fdArray = places.outlines + newOutlines.size();
    size_t next = places.fdArray + fontDictsSize;
    for (size_t i = 0; i < writtenPrivates.size(); ++i) {
        // Each place includes the subroutines of the parts before it, since bytes holds the DICT
        // and its subroutines together.
        places.privates[i] = next;
        next += writtenPrivates[i].bytes.size();
    }

    std::string result = head;
    result += nameBytes;
    result += indexOf({topWith(places)});
    result += stringBytes;
    result += newGlobalSubrs;
    result += charsetBytes;
    result += encodingBytes;
    result += fdSelectBytes;
    result += newOutlines;
    if (isCidKeyed) result += indexOf(fontDictsWith(places));
    for (const WrittenPrivate& part : writtenPrivates) result += part.bytes;
    return result;
}

// The horizontal metrics of the glyphs left out become zeros: the copy's text takes its widths
// from the PDF's own, and a CJK face's sixty-five thousand varied metrics would otherwise weigh
// more than the glyphs kept.
void forgetDroppedMetrics(std::string& metrics, size_t longMetrics, const std::set<int>& glyphs) {
    // Long metrics take four bytes (advance and bearing), the glyphs after them only a two-byte
    // bearing. With 3 long metrics in 20 bytes, that is 3 + 8 / 2 = 7 glyphs.
    const size_t count = longMetrics + (metrics.size() - std::min(metrics.size(), 4 * longMetrics)) / 2;
    for (size_t glyph = 1; glyph < count; ++glyph) {
        if (glyphs.count(static_cast<int>(glyph))) continue;
        // Zeros overwrite in place, so the table keeps its length and the other glyphs their
        // positions. In the example above, glyph 5 lies at 12 + 2 * 2 = 16.
        const size_t at = glyph < longMetrics ? 4 * glyph : 4 * longMetrics + 2 * (glyph - longMetrics);
        const size_t length = glyph < longMetrics ? 4 : 2;
        if (at + length <= metrics.size()) metrics.replace(at, length, length, '\0');
    }
}

// The tables a reader needs to draw glyphs by number. The cmap stays behind: it would claim
// characters whose glyphs are now empty.
bool isKept(const std::string& tag) {
    for (const char* kept : {"head", "hhea", "hmtx", "maxp", "OS/2", "post", "name"})
        if (tag == kept) return true;
    return false;
}

}  // namespace

std::string subsetOpenTypeCff(const std::string& font, const std::set<int>& glyphs) {
    // The tag of an OpenType font with CFF outlines; other fonts get an empty result.
    if (font.compare(0, 4, "OTTO") != 0) return {};
    const auto tables = sfntTables(font);
    const auto cff = tables.find("CFF ");
    if (cff == tables.end()) return {};
    std::string outlines = subsetCff(cff->second, glyphs);
    if (outlines.empty()) return {};
    std::map<std::string, std::string> written;
    for (const auto& [tag, table] : tables)
        if (isKept(tag)) written[tag] = std::string(table);
    written["CFF "] = std::move(outlines);
    // Bytes 34 and 35 of hhea hold the number of long metrics, without which hmtx cannot be
    // divided; hhea itself stays unchanged because that number does.
    if (written.count("hmtx") && written.count("hhea")) forgetDroppedMetrics(written["hmtx"], read16(written["hhea"], 34), glyphs);
    // The number spells OTTO, the same tag the font was required to start with.
    return sfntProgram(0x4F54544F, std::move(written));
}

}  // namespace quarrix::pdf::detail
