/*
 * Cuts a TrueType program down by rebuilding glyf and loca around the wanted glyphs and copying
 * the other drawing tables. Wanted glyphs are first expanded through their composites, then
 * written in number order with an offset for each number, kept or not. The new loca uses long
 * offsets, so head is patched to match.
 */
#include "platform/pdf/private/truetype_subset.h"

#include "platform/pdf/private/sfnt.h"

#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

namespace quarrix::pdf::detail {

namespace {

// The tables a reader needs to draw glyphs by number; cmap, layout and name tables stay behind.
bool isKept(std::string_view tag) {
    // Tags are four bytes long, which is why "cvt " carries a trailing space.
    for (const char* kept : {"head", "hhea", "hmtx", "maxp", "loca", "glyf", "cvt ", "fpgm", "prep", "OS/2"})
        if (tag == kept) return true;
    return false;
}

// The glyphs a composite glyph is made of.
std::vector<int> componentsOf(std::string_view glyph) {
    std::vector<int> components;
    // The first word is the contour count, negative for a composite. Component records start after
    // the 10-byte glyph header.
    if (glyph.size() < 10 || static_cast<std::int16_t>(read16(glyph, 0)) >= 0) return components;
    size_t at = 10;
    while (at + 4 <= glyph.size()) {
        const std::uint32_t flags = read16(glyph, at);
        components.push_back(static_cast<int>(read16(glyph, at + 2)));
        // Flags 0x0029, for example, mean word arguments, a scale and more to follow: the step is
        // 4 + 4 + 2 = 10 bytes.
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
    std::map<std::string, std::string_view> tables = sfntTables(bytes);
    for (const char* needed : {"head", "hhea", "hmtx", "maxp", "loca", "glyf"})
        if (!tables.count(needed)) return {};
    const std::string_view head = tables["head"];
    const std::string_view loca = tables["loca"];
    const std::string_view glyf = tables["glyf"];
    if (head.size() < 54) return {};
    const bool longOffsets = read16(head, 50) != 0;
    const size_t glyphCount = read16(tables["maxp"], 4);
    // loca has one entry more than there are glyphs, because a glyph ends where the next one
    // starts.
    if (loca.size() < (glyphCount + 1) * (longOffsets ? 4 : 2)) return {};
    const auto glyphAt = [&](int glyph) -> std::string_view {
        const size_t index = static_cast<size_t>(glyph);
        // Short offsets are stored halved, hence the doubling.
        const size_t start = longOffsets ? read32(loca, index * 4) : read16(loca, index * 2) * 2;
        const size_t end = longOffsets ? read32(loca, index * 4 + 4) : read16(loca, index * 2 + 2) * 2;
        // A damaged range gives an empty glyph, and the rest of the font is still subset.
        if (end < start || end > glyf.size()) return {};
        return glyf.substr(start, end - start);
    };

    // Every glyph asked for, and all they are built from.
    std::set<int> kept{0};
    std::vector<int> pending(glyphs.begin(), glyphs.end());
    while (!pending.empty()) {
        const int glyph = pending.back();
        pending.pop_back();
        // The insert fails for a glyph already kept, which also ends composites that refer to each
        // other in a circle.
        if (glyph < 0 || static_cast<size_t>(glyph) >= glyphCount || !kept.insert(glyph).second) continue;
        for (int component : componentsOf(glyphAt(glyph))) pending.push_back(component);
    }
    for (int component : componentsOf(glyphAt(0))) kept.insert(component);

    std::string newGlyf;
    std::string newLoca;
    for (size_t glyph = 0; glyph < glyphCount; ++glyph) {
        // An offset is written even for a glyph left out, which then starts where the next one
        // does and so is empty. With glyphs 0 and 2 of three kept, 10 and 5 bytes long, the padded
        // offsets are 0, 12, 12, 20.
        put32(newLoca, static_cast<std::uint32_t>(newGlyf.size()));
        if (!kept.count(static_cast<int>(glyph))) continue;
        newGlyf += glyphAt(static_cast<int>(glyph));
        while (newGlyf.size() % 4) newGlyf += '\0';
    }
    put32(newLoca, static_cast<std::uint32_t>(newGlyf.size()));
    std::string newHead(head);
    newHead[50] = 0;
    newHead[51] = 1;  // long loca offsets

    std::map<std::string, std::string> written;
    for (const auto& [tag, table] : tables)
        if (isKept(tag)) written[tag] = std::string(table);
    // These three replace the copies just made from the source font.
    written["glyf"] = std::move(newGlyf);
    written["loca"] = std::move(newLoca);
    written["head"] = std::move(newHead);
    return sfntProgram(0x00010000, std::move(written));
}

}  // namespace quarrix::pdf::detail
