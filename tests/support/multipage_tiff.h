// A tiny multi-page TIFF written byte by byte: uncompressed 8-bit RGB pages, each one plain
// colour and of its own size, so a test can tell the pages apart and give them different sizes.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace quarrix::testing {

struct TiffPage {
    int width = 8;
    int height = 6;
    std::array<std::uint8_t, 3> colour{255, 0, 0};
};

inline std::string multipageTiff(const std::vector<TiffPage>& pages) {
    std::string tiff("II*\0\0\0\0\0", 8);  // little-endian; the first directory's place set below
    const auto put16 = [&tiff](std::size_t at, std::uint32_t value) {
        tiff[at] = static_cast<char>(value & 0xFF);
        tiff[at + 1] = static_cast<char>((value >> 8) & 0xFF);
    };
    const auto put32 = [&](std::size_t at, std::uint32_t value) {
        put16(at, value & 0xFFFF);
        put16(at + 2, value >> 16);
    };
    std::size_t linkAt = 4;  // where the offset of the next directory goes
    for (const TiffPage& page : pages) {
        const std::size_t pixelsAt = tiff.size();
        for (int pixel = 0; pixel < page.width * page.height; ++pixel)
            tiff.append(reinterpret_cast<const char*>(page.colour.data()), 3);
        const std::size_t bitsAt = tiff.size();
        tiff.append(std::string("\x08\0\x08\0\x08\0\0\0", 8));  // 8, 8, 8 bits; padded to a word
        const std::size_t directoryAt = tiff.size();
        put32(linkAt, static_cast<std::uint32_t>(directoryAt));
        struct Entry {
            std::uint16_t tag, type;
            std::uint32_t count, value;
        };
        const std::uint32_t bytes = static_cast<std::uint32_t>(page.width * page.height * 3);
        const Entry entries[] = {
            {256, 3, 1, static_cast<std::uint32_t>(page.width)},
            {257, 3, 1, static_cast<std::uint32_t>(page.height)},
            {258, 3, 3, static_cast<std::uint32_t>(bitsAt)},
            {259, 3, 1, 1},  // no compression
            {262, 3, 1, 2},  // RGB
            {273, 4, 1, static_cast<std::uint32_t>(pixelsAt)},
            {277, 3, 1, 3},
            {278, 3, 1, static_cast<std::uint32_t>(page.height)},
            {279, 4, 1, bytes},
            {284, 3, 1, 1},  // samples interleaved
        };
        tiff.resize(directoryAt + 2 + sizeof entries / sizeof *entries * 12 + 4, '\0');
        put16(directoryAt, sizeof entries / sizeof *entries);
        std::size_t at = directoryAt + 2;
        for (const Entry& entry : entries) {
            put16(at, entry.tag);
            put16(at + 2, entry.type);
            put32(at + 4, entry.count);
            if (entry.type == 3 && entry.count == 1) put16(at + 8, entry.value);
            else put32(at + 8, entry.value);
            at += 12;
        }
        linkAt = at;  // left 0 after the last page
    }
    return tiff;
}

inline std::filesystem::path writeMultipageTiff(const std::filesystem::path& file, const std::vector<TiffPage>& pages) {
    std::ofstream(file, std::ios::binary) << multipageTiff(pages);
    return file;
}

}  // namespace quarrix::testing
