// Builds ZIP archives byte by byte for tests, including the hostile ones no archiver would write:
// links, names that climb out of the folder, entries that declare gigabytes. Entries are stored
// (not compressed); sizes over 4 GB are declared through the ZIP64 extra field.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace quarrix::testing {

// Collects entries in memory and lays them out as an archive when asked. add() only queues and
// returns the builder, so calls chain; bytes() then writes a local header, name, extra field and
// data per entry while it gathers the matching central directory records in a second string, and
// appends that directory and the end record. write() puts the same bytes into a file. Names, modes
// and declared sizes are taken as given, with no check, so a test can describe entries that
// contradict their data.
class ZipBuilder {
public:
    static constexpr std::uint32_t regularFile = 0100644;
    static constexpr std::uint32_t folder = 040755;
    static constexpr std::uint32_t symbolicLink = 0120777;

    // `declaredSize` overrides the uncompressed size written in the headers.
    ZipBuilder& add(std::string name, std::string data, std::uint32_t mode = regularFile,
                    std::optional<std::uint64_t> declaredSize = std::nullopt) {
        m_entries.push_back({std::move(name), std::move(data), mode, declaredSize});
        return *this;
    }

    std::string bytes() const {
        std::string out;
        std::string directory;
        for (const auto& entry : m_entries) {
            // The directory record must point at the start of this local header, so the offset is
            // taken before anything is appended. With a first entry "a.txt" holding "hi", the
            // second starts at 30 + 5 + 2 = 37.
            const std::uint32_t offset = static_cast<std::uint32_t>(out.size());
            const std::uint64_t size = entry.declaredSize.value_or(entry.data.size());
            // 0xFFFFFFFF itself counts as large, because in a 32-bit size field that value means
            // "look in the ZIP64 extra field".
            const bool isLarge = size >= 0xFFFFFFFFull;
            std::string extra;
            if (isLarge) {
                put16(extra, 0x0001);
                put16(extra, 16);
                // The uncompressed size comes first, then the compressed one, 16 bytes together.
                // The second is the real data length, so readers can still find the next entry
                // when the first is made up.
                put64(extra, size);
                put64(extra, entry.data.size());
            }
            const std::uint32_t crc = crc32(entry.data);
            put32(out, 0x04034b50);
            put16(out, isLarge ? 45 : 20);
            put16(out, 0x0800);  // UTF-8 names
            put16(out, 0);       // stored
            put32(out, 0);       // time and date
            put32(out, crc);
            put32(out, isLarge ? 0xFFFFFFFF : static_cast<std::uint32_t>(entry.data.size()));
            put32(out, isLarge ? 0xFFFFFFFF : static_cast<std::uint32_t>(size));
            put16(out, static_cast<std::uint16_t>(entry.name.size()));
            put16(out, static_cast<std::uint16_t>(extra.size()));
            out += entry.name;
            out += extra;
            out += entry.data;

            put32(directory, 0x02014b50);
            // The high byte 3 names Unix as the maker, which tells readers to take the file mode
            // from the external attributes below.
            put16(directory, 0x0300 | 45);  // made on Unix
            put16(directory, isLarge ? 45 : 20);
            put16(directory, 0x0800);
            put16(directory, 0);
            put32(directory, 0);
            put32(directory, crc);
            put32(directory, isLarge ? 0xFFFFFFFF : static_cast<std::uint32_t>(entry.data.size()));
            put32(directory, isLarge ? 0xFFFFFFFF : static_cast<std::uint32_t>(size));
            put16(directory, static_cast<std::uint16_t>(entry.name.size()));
            put16(directory, static_cast<std::uint16_t>(extra.size()));
            put16(directory, 0);  // comment
            put16(directory, 0);  // disk
            put16(directory, 0);  // internal attributes
            // The Unix mode sits in the upper 16 bits: symbolicLink, 0120777 or 0xA1FF, becomes
            // 0xA1FF0000.
            put32(directory, entry.mode << 16);
            put32(directory, offset);
            directory += entry.name;
            directory += extra;
        }
        // The directory starts where the last entry's data ends, a position known only once the
        // loop is done.
        const std::uint32_t directoryOffset = static_cast<std::uint32_t>(out.size());
        out += directory;
        put32(out, 0x06054b50);
        put16(out, 0);
        put16(out, 0);
        // The count is written twice, for this disk and for the whole archive, which are the same
        // here. An empty builder gives just this 22-byte end record.
        put16(out, static_cast<std::uint16_t>(m_entries.size()));
        put16(out, static_cast<std::uint16_t>(m_entries.size()));
        put32(out, static_cast<std::uint32_t>(directory.size()));
        put32(out, directoryOffset);
        put16(out, 0);
        return out;
    }

    std::filesystem::path write(const std::filesystem::path& file) const {
        std::ofstream(file, std::ios::binary) << bytes();
        return file;
    }

private:
    struct Entry {
        std::string name;
        std::string data;
        std::uint32_t mode;
        std::optional<std::uint64_t> declaredSize;
    };

    // Low byte first, as ZIP requires: 0x0800 becomes 00 08. The wider writers split their value
    // into halves and end up here, so the byte order is set in one place.
    static void put16(std::string& out, std::uint16_t value) {
        out += static_cast<char>(value & 0xFF);
        out += static_cast<char>(value >> 8);
    }
    static void put32(std::string& out, std::uint32_t value) {
        put16(out, static_cast<std::uint16_t>(value & 0xFFFF));
        put16(out, static_cast<std::uint16_t>(value >> 16));
    }
    static void put64(std::string& out, std::uint64_t value) {
        put32(out, static_cast<std::uint32_t>(value & 0xFFFFFFFF));
        put32(out, static_cast<std::uint32_t>(value >> 32));
    }
    // Table-driven CRC-32 over the real data, whatever size was declared. The table is built on
    // the first call and kept; empty data gives 0, since the two inversions cancel out.
    static std::uint32_t crc32(const std::string& data) {
        static const auto table = [] {
            std::array<std::uint32_t, 256> values{};
            for (std::uint32_t i = 0; i < 256; ++i) {
                std::uint32_t c = i;
                for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
                values[i] = c;
            }
            return values;
        }();
        std::uint32_t crc = 0xFFFFFFFFu;
        for (const unsigned char byte : data) crc = table[(crc ^ byte) & 0xFF] ^ (crc >> 8);
        return crc ^ 0xFFFFFFFFu;
    }

    std::vector<Entry> m_entries;
};

}  // namespace quarrix::testing
