/*
 * Reads the table directory of a font program and writes a new one around a set of tables. The
 * directory readers check each offset and length against the whole file before they cut a table
 * out. A face of a collection goes through both halves: its tables are copied out of the shared
 * file, then a fresh directory is built for them. The tables to be written sit in a map keyed by
 * tag, so they come out in tag order, which the format asks of a directory.
 */
#include "platform/pdf/private/sfnt.h"

namespace quarrix::pdf::detail {

namespace {

// Sums big-endian 32-bit words with wrap-around, the last word padded with zeros: the bytes 1 2 3
// 4 5 give 0x01020304 + 0x05000000.
std::uint32_t checksum(std::string_view table) {
    std::uint32_t sum = 0;
    for (size_t at = 0; at < table.size(); at += 4) {
        std::uint32_t word = 0;
        for (size_t i = 0; i < 4; ++i) word = (word << 8) | (at + i < table.size() ? std::uint8_t(table[at + i]) : 0);
        sum += word;
    }
    return sum;
}

}  // namespace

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

std::map<std::string, std::string_view> sfntTables(std::string_view font) {
    std::map<std::string, std::string_view> tables;
    if (font.size() < 12) return {};
    const size_t count = read16(font, 4);
    if (12 + count * 16 > font.size()) return {};
    for (size_t i = 0; i < count; ++i) {
        const size_t entry = 12 + i * 16;
        const std::uint32_t offset = read32(font, entry + 8);
        const std::uint32_t length = read32(font, entry + 12);
        // Comparing with the room left after the offset keeps the test right where offset + length
        // would not fit in 32 bits.
        if (offset > font.size() || length > font.size() - offset) return {};
        tables[std::string(font.substr(entry, 4))] = font.substr(offset, length);
    }
    return tables;
}

bool isCollection(std::string_view font) { return font.substr(0, 4) == "ttcf"; }

std::string sfntFace(std::string_view font, int index) {
    if (!isCollection(font)) return index == 0 && !sfntTables(font).empty() ? std::string(font) : std::string();
    // A collection's header has the number of faces at byte 8 and, from byte 12, a four-byte
    // directory offset for each face.
    if (index < 0 || static_cast<std::uint32_t>(index) >= read32(font, 8)) return {};
    const size_t directory = read32(font, 12 + 4 * static_cast<size_t>(index));
    if (directory + 12 > font.size()) return {};
    // The face's directory lies inside the collection, its table offsets counted from the
    // collection's start.
    const size_t count = read16(font, directory + 4);
    if (directory + 12 + count * 16 > font.size()) return {};
    std::map<std::string, std::string> tables;
    for (size_t i = 0; i < count; ++i) {
        const size_t entry = directory + 12 + i * 16;
        const std::uint32_t offset = read32(font, entry + 8);
        const std::uint32_t length = read32(font, entry + 12);
        if (offset > font.size() || length > font.size() - offset) return {};
        tables[std::string(font.substr(entry, 4))] = std::string(font.substr(offset, length));
    }
    return sfntProgram(read32(font, directory), std::move(tables));
}

std::string sfntProgram(std::uint32_t version, std::map<std::string, std::string> tables) {
    if (auto head = tables.find("head"); head != tables.end() && head->second.size() >= 12)
        for (size_t i = 8; i < 12; ++i) head->second[i] = 0;  // checkSumAdjustment, set below
    const size_t count = tables.size();
    size_t power = 1, log = 0;
    // With 10 tables, power stops at 8 and log at 3, so the header gets 128, 3 and 32 after the
    // count.
    while (power * 2 <= count) {
        power *= 2;
        ++log;
    }
    std::string result;
    put32(result, version);
    put16(result, static_cast<std::uint32_t>(count));
    put16(result, static_cast<std::uint32_t>(power * 16));
    put16(result, static_cast<std::uint32_t>(log));
    put16(result, static_cast<std::uint32_t>(count * 16 - power * 16));
    const size_t offset = 12 + count * 16;
    std::string body;
    size_t headAt = 0;
    for (const auto& [tag, table] : tables) {
        result += tag;
        put32(result, checksum(table));
        put32(result, static_cast<std::uint32_t>(offset + body.size()));
        // The directory gives the length without the padding that aligns the next table to four
        // bytes.
        put32(result, static_cast<std::uint32_t>(table.size()));
        if (tag == "head") headAt = offset + body.size();
        body += table;
        while (body.size() % 4) body += '\0';
    }
    result += body;
    // Table data starts at byte 12 or later, so zero can only mean that there was no head table.
    if (headAt) {
        const std::uint32_t adjustment = 0xB1B0AFBA - checksum(result);
        for (size_t i = 0; i < 4; ++i) result[headAt + 8 + i] = char((adjustment >> (24 - 8 * i)) & 0xff);
    }
    return result;
}

}  // namespace quarrix::pdf::detail
