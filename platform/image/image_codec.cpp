/*
 * Recognises a picture's format from its first bytes alone. The file overload reads up to 64 bytes
 * and passes them to the in-memory one, which compares them with each format's signature. A file
 * that can't be opened gives none, just like an unknown format.
 */
#include "platform/image/image_codec.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <string_view>

namespace quarrix::image {

namespace {

// The bytes 28 00 00 00 (hex) give 40. The cast keeps a top byte of 0x80 or more from being
// shifted into the sign bit of an int.
std::uint32_t littleEndian32(const unsigned char* bytes) {
    return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
}

bool isHeifBrand(std::string_view brand) {
    constexpr std::array<std::string_view, 10> brands{"heic", "heix", "hevc", "hevx", "heim",
                                                      "heis", "mif1", "msf1", "avif", "avis"};
    for (auto known : brands)
        if (brand == known) return true;
    return false;
}

}  // namespace

std::optional<Codec> sniffCodec(const std::filesystem::path& file) {
    std::array<char, 64> head{};
    std::ifstream stream(file, std::ios::binary);
    if (!stream) return std::nullopt;
    stream.read(head.data(), head.size());
    // gcount() is what was really read: a 10-byte file is judged on 10 bytes, without the zeros
    // that fill the rest of the array.
    return sniffCodec(std::string_view(head.data(), static_cast<std::size_t>(stream.gcount())));
}

std::optional<Codec> sniffCodec(std::string_view bytes) {
    const auto* head = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t length = std::min<std::size_t>(bytes.size(), 64);
    const auto starts = [&](std::string_view magic, std::size_t at = 0) {
        return length >= at + magic.size() && std::memcmp(head + at, magic.data(), magic.size()) == 0;
    };

    if (starts("\xFF\xD8\xFF")) return Codec::Jpeg;
    if (starts("\x89PNG\r\n\x1A\n")) return Codec::Png;
    if (starts("GIF87a") || starts("GIF89a")) return Codec::Gif;
    // The length is given because the zero byte inside the literal would otherwise end the text
    // early.
    if (starts(std::string_view("II*\0", 4)) || starts(std::string_view("MM\0*", 4)) ||
        starts(std::string_view("II+\0", 4)) || starts(std::string_view("MM\0+", 4)))
        return Codec::Tiff;
    if (starts("RIFF") && starts("WEBP", 8)) return Codec::WebP;
    if (starts("ftyp", 4) && length >= 16) {
        // The major brand, then the compatible brands that follow the minor version.
        const std::size_t boxSize = std::min<std::size_t>(
            length, (head[0] << 24) | (head[1] << 16) | (head[2] << 8) | head[3]);
        if (isHeifBrand({bytes.data() + 8, 4})) return Codec::Heif;
        // A 24-byte box has compatible brands at 16 and 20. boxSize is capped at length, so an
        // overlong size can't lead past the bytes.
        for (std::size_t at = 16; at + 4 <= boxSize; at += 4)
            if (isHeifBrand({bytes.data() + at, 4})) return Codec::Heif;
        return std::nullopt;
    }
    // "BM" alone is too weak a mark: also ask for one of the known header sizes.
    if (starts("BM") && length >= 18) {
        switch (littleEndian32(head + 14)) {
        case 12: case 40: case 52: case 56: case 64: case 108: case 124: return Codec::Bmp;
        default: return std::nullopt;
        }
    }
    return std::nullopt;
}

}  // namespace quarrix::image
