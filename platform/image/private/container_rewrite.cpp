#include "platform/image/private/container_rewrite.h"

#include <algorithm>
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

namespace {

std::size_t bigEndian16(std::string_view bytes, std::size_t at) {
    return (std::size_t(std::uint8_t(bytes[at])) << 8) | std::size_t(std::uint8_t(bytes[at + 1]));
}

// Application segments that change how the pixels are shown; every other one is metadata.
bool isPictureSegment(std::uint8_t marker, std::string_view payload) {
    const auto starts = [&](std::string_view mark) { return payload.substr(0, mark.size()) == mark; };
    switch (marker) {
    case 0xE0: return starts(std::string_view("JFIF\0", 5));         // density; JFXX holds a thumbnail
    case 0xE2: return starts(std::string_view("ICC_PROFILE\0", 12)); // colour profile, maybe in parts
    case 0xEE: return starts("Adobe");                               // colour transform, CMYK inversion
    default: return false;
    }
}

// Where the entropy-coded data starting at `at` ends: the first marker that is neither a stuffed
// zero nor a restart. None when the data runs out first.
std::optional<std::size_t> scanEnd(std::string_view jpeg, std::size_t at) {
    for (; at + 1 < jpeg.size(); ++at) {
        if (std::uint8_t(jpeg[at]) != 0xFF) continue;
        const std::uint8_t next = std::uint8_t(jpeg[at + 1]);
        if (next != 0x00 && (next < 0xD0 || next > 0xD7)) return at;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> jpegWithoutMetadata(std::string_view jpeg, const std::string& exifBlock) {
    if (jpeg.size() < 4 || std::uint8_t(jpeg[0]) != 0xFF || std::uint8_t(jpeg[1]) != 0xD8) return std::nullopt;
    std::string out("\xFF\xD8", 2);
    bool isExifPlaced = exifBlock.empty();
    // Right after the JFIF header, which must come first when there is one.
    const auto placeExif = [&] {
        if (isExifPlaced) return;
        isExifPlaced = true;
        const std::string payload = std::string("Exif\0\0", 6) + exifBlock;
        if (payload.size() + 2 > 0xFFFF) return;
        out += "\xFF\xE1";
        out += char((payload.size() + 2) >> 8);
        out += char((payload.size() + 2) & 0xFF);
        out += payload;
    };
    std::size_t at = 2;
    while (true) {
        if (at >= jpeg.size() || std::uint8_t(jpeg[at]) != 0xFF) return std::nullopt;
        while (at < jpeg.size() && std::uint8_t(jpeg[at]) == 0xFF) ++at;  // fill bytes
        if (at >= jpeg.size()) return std::nullopt;
        const std::uint8_t marker = std::uint8_t(jpeg[at++]);
        if (marker == 0xD9) {
            placeExif();
            out += "\xFF\xD9";
            return out;  // whatever follows the end is not part of the picture
        }
        // Markers without a length have no place between segments.
        if (marker == 0x00 || marker == 0x01 || marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7))
            return std::nullopt;
        if (at + 2 > jpeg.size()) return std::nullopt;
        const std::size_t length = bigEndian16(jpeg, at);
        if (length < 2 || length > jpeg.size() - at) return std::nullopt;
        const std::string_view segment = jpeg.substr(at, length);
        at += length;
        const bool isMetadata = marker == 0xFE || (marker >= 0xE0 && marker <= 0xEF);
        if (isMetadata && !isPictureSegment(marker, segment.substr(2))) continue;
        if (marker != 0xE0) placeExif();
        out += char(0xFF);
        out += char(marker);
        out.append(segment);
        if (marker == 0xDA) {
            const auto end = scanEnd(jpeg, at);
            if (!end) return std::nullopt;
            out.append(jpeg.substr(at, *end - at));
            at = *end;
        }
    }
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

namespace {

std::uint32_t littleEndian32(std::string_view bytes, std::size_t at) {
    return std::uint32_t(std::uint8_t(bytes[at])) | (std::uint32_t(std::uint8_t(bytes[at + 1])) << 8) |
           (std::uint32_t(std::uint8_t(bytes[at + 2])) << 16) | (std::uint32_t(std::uint8_t(bytes[at + 3])) << 24);
}

void putLittleEndian32(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) bytes[at++] = char(value >> shift);
}

}  // namespace

std::string webpWithBareExif(std::string webp) {
    constexpr std::string_view exifPrefix{"Exif\0\0", 6};
    if (webp.size() < 12 || webp.compare(0, 4, "RIFF") != 0 || webp.compare(8, 4, "WEBP") != 0) return webp;
    const std::size_t end = std::min<std::size_t>(webp.size(), std::size_t{littleEndian32(webp, 4)} + 8);
    for (std::size_t at = 12; at + 8 <= end;) {
        const std::uint32_t length = littleEndian32(webp, at + 4);
        if (length > end - at - 8) return webp;
        if (webp.compare(at, 4, "EXIF") == 0) {
            if (length < exifPrefix.size() || std::string_view(webp).substr(at + 8, exifPrefix.size()) != exifPrefix)
                return webp;
            // Six bytes fewer keeps the chunk's length even or odd, so its padding stays as it is.
            webp.erase(at + 8, exifPrefix.size());
            putLittleEndian32(webp, at + 4, length - static_cast<std::uint32_t>(exifPrefix.size()));
            putLittleEndian32(webp, 4, littleEndian32(webp, 4) - static_cast<std::uint32_t>(exifPrefix.size()));
            return webp;
        }
        at += 8 + std::size_t{length} + (length & 1);
    }
    return webp;
}

}  // namespace quarrix::image
