#include "platform/pdf/private/cff_subset.h"

#include "platform/pdf/private/sfnt.h"

#include <optional>
#include <string_view>
#include <vector>

namespace quarrix::pdf::detail {

namespace {

// An INDEX structure: where it starts, where it ends, and its items.
struct Index {
    size_t start = 0;
    size_t end = 0;
    std::vector<std::string_view> items;
};

std::optional<Index> readIndex(std::string_view cff, size_t at) {
    Index index;
    index.start = at;
    const size_t count = read16(cff, at);
    if (at + 2 > cff.size()) return std::nullopt;
    if (count == 0) {
        index.end = at + 2;
        return index;
    }
    const size_t offsetSize = at + 2 < cff.size() ? std::uint8_t(cff[at + 2]) : 0;
    if (offsetSize < 1 || offsetSize > 4) return std::nullopt;
    const size_t offsets = at + 3;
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
        if (from < 1 || to < from || data + to > cff.size()) return std::nullopt;
        index.items.push_back(cff.substr(data + from, to - from));
    }
    index.end = data + offsetAt(count);
    return index;
}

std::string writeIndex(const std::vector<std::string_view>& items) {
    std::string index;
    put16(index, static_cast<std::uint32_t>(items.size()));
    if (items.empty()) return index;
    index += char(4);  // four-byte offsets
    std::uint32_t offset = 1;
    put32(index, offset);
    for (const auto& item : items) put32(index, offset += static_cast<std::uint32_t>(item.size()));
    for (const auto& item : items) index += item;
    return index;
}

// One entry of a DICT: its operands as written and as numbers (integers only are needed), and
// its operator (12 x written as 1200 + x).
struct DictEntry {
    std::vector<std::string_view> operands;
    std::vector<long> values;
    int op = 0;
};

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
            entry = {};
            continue;
        }
        if (b0 >= 32 && b0 <= 246) {
            value = b0 - 139;
            at += 1;
        } else if (b0 >= 247 && b0 <= 250) {
            if (at + 2 > dict.size()) return std::nullopt;
            value = (b0 - 247) * 256 + std::uint8_t(dict[at + 1]) + 108;
            at += 2;
        } else if (b0 >= 251 && b0 <= 254) {
            if (at + 2 > dict.size()) return std::nullopt;
            value = -(b0 - 251) * 256 - std::uint8_t(dict[at + 1]) - 108;
            at += 2;
        } else if (b0 == 28) {
            value = static_cast<std::int16_t>(read16(dict, at + 1));
            at += 3;
        } else if (b0 == 29) {
            value = static_cast<std::int32_t>(read32(dict, at + 1));
            at += 5;
        } else if (b0 == 30) {  // a real: nibbles up to an end nibble
            ++at;
            while (at < dict.size() && (std::uint8_t(dict[at]) & 0x0f) != 0x0f && (std::uint8_t(dict[at]) >> 4) != 0x0f) ++at;
            ++at;
        } else {
            return std::nullopt;
        }
        if (at > dict.size()) return std::nullopt;
        entry.operands.push_back(dict.substr(start, at - start));
        entry.values.push_back(value);
    }
    return entries;
}

std::string fiveByteInteger(std::uint32_t value) {
    std::string bytes(1, char(29));
    put32(bytes, value);
    return bytes;
}

// The length of a charset of `glyphCount` glyphs at `at`.
std::optional<size_t> charsetLength(std::string_view cff, size_t at, size_t glyphCount) {
    if (at >= cff.size()) return std::nullopt;
    const int format = std::uint8_t(cff[at]);
    if (format == 0) return 1 + 2 * (glyphCount - 1);
    if (format != 1 && format != 2) return std::nullopt;
    const size_t rangeSize = format == 1 ? 3 : 4;
    size_t covered = 0;
    size_t length = 1;
    while (covered < glyphCount - 1) {
        if (at + length + rangeSize > cff.size()) return std::nullopt;
        const size_t left = format == 1 ? std::uint8_t(cff[at + length + 2]) : read16(cff, at + length + 2);
        covered += left + 1;
        length += rangeSize;
    }
    return length;
}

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

std::string subsetCff(std::string_view cff, const std::set<int>& glyphs) {
    if (cff.size() < 4) return {};
    const size_t headerSize = std::uint8_t(cff[2]);
    const auto names = readIndex(cff, headerSize);
    if (!names) return {};
    const auto topDicts = readIndex(cff, names->end);
    if (!topDicts || topDicts->items.size() != 1) return {};
    const auto strings = readIndex(cff, topDicts->end);
    if (!strings) return {};
    const auto globalSubrs = readIndex(cff, strings->end);
    if (!globalSubrs) return {};
    const auto top = readDict(topDicts->items[0]);
    if (!top) return {};

    long charset = 0, encoding = 0, charStrings = -1, privateSize = 0, privateOffset = -1;
    for (const DictEntry& entry : *top) {
        if (entry.op == 1230) return {};  // CID-keyed: its FDArray and FDSelect are not handled
        if (entry.values.empty()) continue;
        if (entry.op == 15) charset = entry.values[0];
        if (entry.op == 16) encoding = entry.values[0];
        if (entry.op == 17) charStrings = entry.values[0];
        if (entry.op == 18 && entry.values.size() == 2) {
            privateSize = entry.values[0];
            privateOffset = entry.values[1];
        }
    }
    if (charStrings < 0) return {};
    const auto outlines = readIndex(cff, static_cast<size_t>(charStrings));
    if (!outlines || outlines->items.empty()) return {};
    const size_t glyphCount = outlines->items.size();

    // The pieces copied as they are: charset, encoding, and the Private DICT with its local
    // subroutines, which it addresses relative to itself.
    std::string_view charsetBytes, encodingBytes, privateBytes;
    if (charset > 2) {
        const auto length = charsetLength(cff, static_cast<size_t>(charset), glyphCount);
        if (!length || charset + *length > cff.size()) return {};
        charsetBytes = cff.substr(static_cast<size_t>(charset), *length);
    }
    if (encoding > 1) {
        const auto length = encodingLength(cff, static_cast<size_t>(encoding));
        if (!length || encoding + *length > cff.size()) return {};
        encodingBytes = cff.substr(static_cast<size_t>(encoding), *length);
    }
    if (privateOffset >= 0) {
        if (privateSize < 0 || static_cast<size_t>(privateOffset + privateSize) > cff.size()) return {};
        size_t end = static_cast<size_t>(privateOffset + privateSize);
        const auto privateDict = readDict(cff.substr(static_cast<size_t>(privateOffset), static_cast<size_t>(privateSize)));
        if (!privateDict) return {};
        for (const DictEntry& entry : *privateDict)
            if (entry.op == 19 && !entry.values.empty()) {
                const auto subrs = readIndex(cff, static_cast<size_t>(privateOffset + entry.values[0]));
                if (!subrs) return {};
                end = std::max(end, subrs->end);
            }
        privateBytes = cff.substr(static_cast<size_t>(privateOffset), end - static_cast<size_t>(privateOffset));
    }

    static const std::string emptyGlyph(1, char(14));  // endchar
    std::vector<std::string_view> kept;
    for (size_t glyph = 0; glyph < glyphCount; ++glyph)
        kept.push_back(glyph == 0 || glyphs.count(static_cast<int>(glyph)) ? outlines->items[glyph] : emptyGlyph);
    const std::string newOutlines = writeIndex(kept);

    // The Top DICT with every offset written in five bytes, so its size is known before them.
    const auto topWith = [&](std::uint32_t charsetAt, std::uint32_t encodingAt, std::uint32_t outlinesAt,
                             std::uint32_t privateAt) {
        std::string dict;
        for (const DictEntry& entry : *top) {
            if (entry.op == 15 && charset > 2) dict += fiveByteInteger(charsetAt);
            else if (entry.op == 16 && encoding > 1) dict += fiveByteInteger(encodingAt);
            else if (entry.op == 17) dict += fiveByteInteger(outlinesAt);
            else if (entry.op == 18 && privateOffset >= 0)
                dict += fiveByteInteger(static_cast<std::uint32_t>(privateSize)) + fiveByteInteger(privateAt);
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
    };
    const std::string head(cff.substr(0, headerSize));
    const std::string_view nameBytes = cff.substr(names->start, names->end - names->start);
    const std::string_view stringBytes = cff.substr(strings->start, strings->end - strings->start);
    const std::string_view subrBytes = cff.substr(globalSubrs->start, globalSubrs->end - globalSubrs->start);
    const std::string sizing = topWith(0, 0, 0, 0);
    const size_t topIndexSize = writeIndex({sizing}).size();
    const size_t charsetAt = head.size() + nameBytes.size() + topIndexSize + stringBytes.size() + subrBytes.size();
    const size_t encodingAt = charsetAt + charsetBytes.size();
    const size_t outlinesAt = encodingAt + encodingBytes.size();
    const size_t privateAt = outlinesAt + newOutlines.size();
    const std::string topDict = topWith(static_cast<std::uint32_t>(charsetAt), static_cast<std::uint32_t>(encodingAt),
                                        static_cast<std::uint32_t>(outlinesAt), static_cast<std::uint32_t>(privateAt));
    std::string result = head;
    result += nameBytes;
    result += writeIndex({topDict});
    result += stringBytes;
    result += subrBytes;
    result += charsetBytes;
    result += encodingBytes;
    result += newOutlines;
    result += privateBytes;
    return result;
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
    return sfntProgram(0x4F54544F, std::move(written));
}

}  // namespace quarrix::pdf::detail
