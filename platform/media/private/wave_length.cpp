#include "platform/media/private/wave_length.h"

#include <cstdint>
#include <cstring>
#include <fstream>

namespace quarrix::av {

namespace {

// Writers that cannot go back to fill in the size (to a pipe) put 0xFFFFFFFF or just under 2 GB
// there: no length, and no file cut short.
constexpr std::uint32_t streamingPlaceholder = 0x7FFF0000;

std::uint32_t littleEndian(const unsigned char* bytes, int count) {
    std::uint32_t value = 0;
    for (int index = count - 1; index >= 0; --index) value = (value << 8) | bytes[index];
    return value;
}

}  // namespace

std::optional<double> statedWaveSeconds(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    unsigned char header[12] = {};
    if (!in.read(reinterpret_cast<char*>(header), sizeof header) || std::memcmp(header, "RIFF", 4) != 0 ||
        std::memcmp(header + 8, "WAVE", 4) != 0)
        return std::nullopt;
    std::uint32_t sampleRate = 0;
    std::uint32_t frameBytes = 0;
    // The chunks before the sound are few and small; a header that wanders further is no WAV
    // worth believing.
    for (int chunk = 0; chunk < 64; ++chunk) {
        unsigned char head[8] = {};
        if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return std::nullopt;
        const std::uint32_t size = littleEndian(head + 4, 4);
        if (std::memcmp(head, "fmt ", 4) == 0 && size >= 16) {
            unsigned char format[16] = {};
            if (!in.read(reinterpret_cast<char*>(format), sizeof format)) return std::nullopt;
            sampleRate = littleEndian(format + 4, 4);
            frameBytes = littleEndian(format + 12, 2);
            in.seekg(std::streamoff(size) - 16 + (size % 2), std::ios::cur);
        } else if (std::memcmp(head, "data", 4) == 0) {
            if (sampleRate == 0 || frameBytes == 0 || size == 0 || size >= streamingPlaceholder) return std::nullopt;
            return double(size / frameBytes) / sampleRate;
        } else {
            in.seekg(std::streamoff(size) + (size % 2), std::ios::cur);  // chunks are padded to even sizes
        }
        if (!in) return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace quarrix::av
