#include "platform/image/private/container_rewrite.h"

#include <array>
#include <cstdint>

#include <zlib.h>

namespace quarrix::image {

namespace {

std::uint32_t bigEndian32(std::string_view bytes, std::size_t at) {
    return (std::uint32_t(std::uint8_t(bytes[at])) << 24) | (std::uint32_t(std::uint8_t(bytes[at + 1])) << 16) |
           (std::uint32_t(std::uint8_t(bytes[at + 2])) << 8) | std::uint32_t(std::uint8_t(bytes[at + 3]));
}

void appendBigEndian32(std::string& out, std::uint32_t value) {
    out += char(value >> 24);
    out += char(value >> 16);
    out += char(value >> 8);
    out += char(value);
}

// Chunks that describe how the pixels look or move; everything else is metadata or unknown.
bool isPictureChunk(std::string_view type) {
    constexpr std::array<std::string_view, 14> kept{"IHDR", "PLTE", "IDAT", "IEND", "tRNS", "gAMA", "cHRM",
                                                    "sRGB", "iCCP", "sBIT", "pHYs", "acTL", "fcTL", "fdAT"};
    for (auto name : kept)
        if (type == name) return true;
    return false;
}

void appendChunk(std::string& out, std::string_view type, std::string_view data) {
    appendBigEndian32(out, static_cast<std::uint32_t>(data.size()));
    const std::string body = std::string(type) + std::string(data);
    out += body;
    appendBigEndian32(out, static_cast<std::uint32_t>(
                               crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

}  // namespace

std::optional<std::string> pngWithoutMetadata(std::string_view png, const std::string& exifBlock) {
    constexpr std::string_view signature{"\x89PNG\r\n\x1A\n", 8};
    if (png.substr(0, signature.size()) != signature) return std::nullopt;
    std::string out(signature);
    std::size_t at = signature.size();
    bool hasEnded = false;
    while (!hasEnded) {
        if (at + 12 > png.size()) return std::nullopt;
        const std::uint32_t length = bigEndian32(png, at);
        if (length > png.size() - at - 12) return std::nullopt;
        const std::string_view type = png.substr(at + 4, 4);
        if (type == "IEND") hasEnded = true;
        if (isPictureChunk(type)) out.append(png.substr(at, 12 + length));
        // Exif belongs before the image data; right after the header is always allowed.
        if (type == "IHDR" && !exifBlock.empty()) appendChunk(out, "eXIf", exifBlock);
        at += 12 + length;
    }
    return out;
}

std::optional<std::string> gifWithoutMetadata(std::string_view gif) {
    if (gif.size() < 13 || (gif.substr(0, 6) != "GIF87a" && gif.substr(0, 6) != "GIF89a")) return std::nullopt;
    const auto byteAt = [&](std::size_t at) { return static_cast<std::uint8_t>(gif[at]); };
    const auto colourTableSize = [](std::uint8_t flags) {
        return (flags & 0x80) ? std::size_t(3) << ((flags & 0x07) + 1) : std::size_t(0);
    };
    // The end of a run of data sub-blocks starting at `at` (after its terminator), or none.
    const auto subBlocksEnd = [&](std::size_t at) -> std::optional<std::size_t> {
        while (at < gif.size()) {
            const std::size_t size = byteAt(at);
            at += 1 + size;
            if (size == 0) return at;
        }
        return std::nullopt;
    };

    std::size_t at = 13 + colourTableSize(byteAt(10));
    if (at > gif.size()) return std::nullopt;
    std::string out(gif.substr(0, at));
    while (at < gif.size()) {
        const std::uint8_t introducer = byteAt(at);
        if (introducer == 0x3B) {  // trailer
            out += char(0x3B);
            return out;
        }
        if (introducer == 0x2C) {  // image: descriptor, local colour table, LZW data
            if (at + 11 > gif.size()) return std::nullopt;
            const std::size_t dataStart = at + 10 + colourTableSize(byteAt(at + 9)) + 1;
            const auto end = subBlocksEnd(dataStart);
            if (!end) return std::nullopt;
            out.append(gif.substr(at, *end - at));
            at = *end;
            continue;
        }
        if (introducer != 0x21 || at + 2 > gif.size()) return std::nullopt;
        const std::uint8_t label = byteAt(at + 1);
        const auto end = subBlocksEnd(at + 2);
        if (!end) return std::nullopt;
        bool isKept = label == 0xF9 || label == 0x01;  // frame timing and transparency, plain text
        if (label == 0xFF && at + 14 <= gif.size() && byteAt(at + 2) == 11) {
            const std::string_view application = gif.substr(at + 3, 11);
            isKept = application == "NETSCAPE2.0" || application == "ANIMEXTS1.0" || application == "ICCRGBG1012";
        }
        if (isKept) out.append(gif.substr(at, *end - at));
        at = *end;
    }
    // No trailer: many encoders omit it and every reader copes, so end the copy properly.
    out += char(0x3B);
    return out;
}

}  // namespace quarrix::image
