#include "platform/pdf/private/truetype_subset.h"

#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

namespace quarrix::pdf::detail {

namespace {

std::uint32_t read16(std::string_view bytes, size_t at) {
    if (at + 2 > bytes.size()) return 0;
    return (std::uint32_t(std::uint8_t(bytes[at])) << 8) | std::uint8_t(bytes[at + 1]);
}

std::uint32_t read32(std::string_view bytes, size_t at) { return (read16(bytes, at) << 16) | read16(bytes, at + 2); }

void put16(std::string& bytes, std::uint32_t value) {
    bytes += char((value >> 8) & 0xff);
    bytes += char(value & 0xff);
}

void put32(std::string& bytes, std::uint32_t value) {
    put16(bytes, value >> 16);
    put16(bytes, value & 0xffff);
}

std::uint32_t checksum(std::string_view table) {
    std::uint32_t sum = 0;
    for (size_t at = 0; at < table.size(); at += 4) {
        std::uint32_t word = 0;
        for (size_t i = 0; i < 4; ++i) word = (word << 8) | (at + i < table.size() ? std::uint8_t(table[at + i]) : 0);
        sum += word;
    }
    return sum;
}

// The tables a reader needs to draw glyphs by number; cmap, layout and name tables stay behind.
bool isKept(std::string_view tag) {
    for (const char* kept : {"head", "hhea", "hmtx", "maxp", "loca", "glyf", "cvt ", "fpgm", "prep", "OS/2"})
        if (tag == kept) return true;
    return false;
}

// The glyphs a composite glyph is made of.
std::vector<int> componentsOf(std::string_view glyph) {
    std::vector<int> components;
    if (glyph.size() < 10 || static_cast<std::int16_t>(read16(glyph, 0)) >= 0) return components;
    size_t at = 10;
    while (at + 4 <= glyph.size()) {
        const std::uint32_t flags = read16(glyph, at);
        components.push_back(static_cast<int>(read16(glyph, at + 2)));
        at += 4 + ((flags & 0x0001) ? 4 : 2);  // arguments are words or bytes
        if (flags & 0x0008) at += 2;            // a scale
        else if (flags & 0x0040) at += 4;       // an x and y scale
        else if (flags & 0x0080) at += 8;       // a two by two matrix
        if (!(flags & 0x0020)) break;           // no more components
    }
    return components;
}

}  // namespace

std::string subsetTrueType(const std::string& font, const std::set<int>& glyphs) {
    const std::string_view bytes(font);
    if (bytes.size() < 12) return {};
    const std::uint32_t version = read32(bytes, 0);
    if (version != 0x00010000 && version != 0x74727565) return {};  // 1.0 or 'true'
    const size_t tableCount = read16(bytes, 4);
    if (12 + tableCount * 16 > bytes.size()) return {};
    std::map<std::string, std::string_view> tables;
    for (size_t i = 0; i < tableCount; ++i) {
        const size_t entry = 12 + i * 16;
        const std::uint32_t offset = read32(bytes, entry + 8);
        const std::uint32_t length = read32(bytes, entry + 12);
        if (offset > bytes.size() || length > bytes.size() - offset) return {};
        tables[std::string(bytes.substr(entry, 4))] = bytes.substr(offset, length);
    }
    for (const char* needed : {"head", "hhea", "hmtx", "maxp", "loca", "glyf"})
        if (!tables.count(needed)) return {};
    const std::string_view head = tables["head"];
    const std::string_view loca = tables["loca"];
    const std::string_view glyf = tables["glyf"];
    if (head.size() < 54) return {};
    const bool longOffsets = read16(head, 50) != 0;
    const size_t glyphCount = read16(tables["maxp"], 4);
    if (loca.size() < (glyphCount + 1) * (longOffsets ? 4 : 2)) return {};
    const auto glyphAt = [&](int glyph) -> std::string_view {
        const size_t index = static_cast<size_t>(glyph);
        const size_t start = longOffsets ? read32(loca, index * 4) : read16(loca, index * 2) * 2;
        const size_t end = longOffsets ? read32(loca, index * 4 + 4) : read16(loca, index * 2 + 2) * 2;
        if (end < start || end > glyf.size()) return {};
        return glyf.substr(start, end - start);
    };

    // Every glyph asked for, and all they are built from.
    std::set<int> kept{0};
    std::vector<int> pending(glyphs.begin(), glyphs.end());
    while (!pending.empty()) {
        const int glyph = pending.back();
        pending.pop_back();
        if (glyph < 0 || static_cast<size_t>(glyph) >= glyphCount || !kept.insert(glyph).second) continue;
        for (int component : componentsOf(glyphAt(glyph))) pending.push_back(component);
    }
    for (int component : componentsOf(glyphAt(0))) kept.insert(component);

    std::string newGlyf;
    std::string newLoca;
    for (size_t glyph = 0; glyph < glyphCount; ++glyph) {
        put32(newLoca, static_cast<std::uint32_t>(newGlyf.size()));
        if (!kept.count(static_cast<int>(glyph))) continue;
        newGlyf += glyphAt(static_cast<int>(glyph));
        while (newGlyf.size() % 4) newGlyf += '\0';
    }
    put32(newLoca, static_cast<std::uint32_t>(newGlyf.size()));
    std::string newHead(head);
    newHead[50] = 0;
    newHead[51] = 1;  // long loca offsets
    for (size_t i = 8; i < 12; ++i) newHead[i] = 0;  // checkSumAdjustment, set below

    std::map<std::string, std::string> written;
    for (const auto& [tag, table] : tables)
        if (isKept(tag)) written[tag] = std::string(table);
    written["glyf"] = std::move(newGlyf);
    written["loca"] = std::move(newLoca);
    written["head"] = std::move(newHead);

    // The table directory, then the tables, each on a four-byte boundary.
    const size_t count = written.size();
    size_t power = 1, log = 0;
    while (power * 2 <= count) {
        power *= 2;
        ++log;
    }
    std::string result;
    put32(result, 0x00010000);
    put16(result, static_cast<std::uint32_t>(count));
    put16(result, static_cast<std::uint32_t>(power * 16));
    put16(result, static_cast<std::uint32_t>(log));
    put16(result, static_cast<std::uint32_t>(count * 16 - power * 16));
    size_t offset = 12 + count * 16;
    std::string body;
    size_t headAt = 0;
    for (const auto& [tag, table] : written) {
        result += tag;
        put32(result, checksum(table));
        put32(result, static_cast<std::uint32_t>(offset + body.size()));
        put32(result, static_cast<std::uint32_t>(table.size()));
        if (tag == "head") headAt = offset + body.size();
        body += table;
        while (body.size() % 4) body += '\0';
    }
    result += body;
    const std::uint32_t adjustment = 0xB1B0AFBA - checksum(result);
    for (size_t i = 0; i < 4; ++i) result[headAt + 8 + i] = char((adjustment >> (24 - 8 * i)) & 0xff);
    return result;
}

}  // namespace quarrix::pdf::detail
