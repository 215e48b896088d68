#include "platform/media/private/cut_ends.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <vector>

namespace quarrix::av {

namespace {

// An Ogg page is at most 27 header bytes, 255 lacing values and 255 × 255 bytes of data: the
// last whole page starts within two of those from the end, even behind a page cut in half.
constexpr std::size_t LongestOggPage = 27 + 255 + 255 * 255;
constexpr std::uint8_t EndOfStream = 0x04;

// The checksum Ogg pages carry: CRC-32 with polynomial 0x04C11DB7, no reflection, start 0, over
// the whole page with its checksum field zeroed.
std::uint32_t oggChecksum(const std::uint8_t* bytes, std::size_t size) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> entries{};
        for (std::uint32_t index = 0; index < 256; ++index) {
            std::uint32_t value = index << 24;
            for (int bit = 0; bit < 8; ++bit) value = (value & 0x80000000u) ? (value << 1) ^ 0x04C11DB7u : value << 1;
            entries[index] = value;
        }
        return entries;
    }();
    std::uint32_t crc = 0;
    for (std::size_t at = 0; at < size; ++at) {
        const std::uint8_t byte = (at >= 22 && at < 26) ? 0 : bytes[at];
        crc = (crc << 8) ^ table[((crc >> 24) ^ byte) & 0xFF];
    }
    return crc;
}

std::uint32_t littleEndian32(const std::uint8_t* bytes) {
    return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
           std::uint32_t(bytes[3]) << 24;
}

// The length of the whole, intact page starting at `at`; 0 when none starts there.
std::size_t wholePageAt(const std::vector<std::uint8_t>& tail, std::size_t at) {
    if (at + 27 > tail.size() || std::memcmp(&tail[at], "OggS", 4) != 0 || tail[at + 4] != 0) return 0;
    const std::size_t segments = tail[at + 26];
    if (at + 27 + segments > tail.size()) return 0;
    std::size_t length = 27 + segments;
    for (std::size_t segment = 0; segment < segments; ++segment) length += tail[at + 27 + segment];
    if (at + length > tail.size()) return 0;
    // The capture pattern may turn up inside a packet's data; only a page whose checksum holds is one.
    if (oggChecksum(&tail[at], length) != littleEndian32(&tail[at + 22])) return 0;
    return length;
}

}  // namespace

bool isOggEndMissing(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    if (!in) return false;
    const std::streamoff size = in.tellg();
    if (size <= 0) return false;
    const std::size_t count = std::size_t(std::min<std::streamoff>(size, std::streamoff(2 * LongestOggPage)));
    std::vector<std::uint8_t> tail(count);
    in.seekg(size - std::streamoff(count));
    if (!in.read(reinterpret_cast<char*>(tail.data()), std::streamsize(count))) return false;
    // The whole page that ends last; a cut page after it is what a cut leaves.
    std::size_t lastStart = 0, lastEnd = 0;
    for (std::size_t at = 0; at + 27 <= tail.size(); ++at) {
        if (tail[at] != 'O') continue;
        if (const std::size_t length = wholePageAt(tail, at); length > 0 && at + length >= lastEnd) {
            lastStart = at;
            lastEnd = at + length;
        }
    }
    if (lastEnd == 0) return false;
    return (tail[lastStart + 5] & EndOfStream) == 0;
}

bool endsInsideId3Tag(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    if (!in) return false;
    const std::streamoff size = in.tellg();
    std::uint8_t header[10] = {};
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return false;
    if (std::memcmp(header, "ID3", 3) != 0 || header[3] < 2 || header[3] > 4) return false;
    std::uint64_t stated = 0;
    for (int index = 6; index < 10; ++index) {
        if (header[index] & 0x80) return false;  // not a syncsafe size: no tag
        stated = stated << 7 | header[index];
    }
    const bool hasFooter = header[3] == 4 && (header[5] & 0x10);
    return std::streamoff(10 + stated + (hasFooter ? 10 : 0)) > size;
}

}  // namespace quarrix::av
