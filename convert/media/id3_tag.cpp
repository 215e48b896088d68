// The ID3v2.3 tag at the start of our MP3 files: header, then TIT2, TPE1, TALB, TYER and APIC,
// each only when it has content, texts as UTF-16 little-endian with a byte-order mark.
#include "convert/media/mp3_writer.h"

#include <string_view>

namespace quarrix {

namespace {

// The tag states its size in 28 bits.
constexpr size_t LargestTagBody = (size_t(1) << 28) - 1;

std::u32string decodeUtf8(std::string_view text) {
    std::u32string decoded;
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        char32_t point = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
        bool isValid = length > 0 && i + size_t(length) <= text.size();
        for (int k = 1; isValid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + size_t(k)]);
            isValid = (next & 0xC0) == 0x80;
            point = (point << 6) | (next & 0x3F);
        }
        if (!isValid || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
            decoded.push_back(0xFFFD);  // a damaged byte must not take the rest of the text with it
            ++i;
            continue;
        }
        decoded.push_back(point);
        i += size_t(length);
    }
    return decoded;
}

// White space and line breaks, as Unicode counts them.
bool isSpace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::u32string trimmed(std::u32string text) {
    size_t first = 0;
    while (first < text.size() && isSpace(text[first])) ++first;
    size_t last = text.size();
    while (last > first && isSpace(text[last - 1])) --last;
    return text.substr(first, last - first);
}

void appendBigEndian(std::vector<uint8_t>& bytes, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(uint8_t(value >> shift));
}

void appendFrame(std::vector<uint8_t>& area, const char* identifier, const std::vector<uint8_t>& payload) {
    area.insert(area.end(), identifier, identifier + 4);
    appendBigEndian(area, uint32_t(payload.size()));
    area.push_back(0);
    area.push_back(0);
    area.insert(area.end(), payload.begin(), payload.end());
}

void appendTextFrame(std::vector<uint8_t>& area, const char* identifier, const std::u32string& text) {
    if (text.empty()) return;
    std::vector<uint8_t> payload{0x01, 0xFF, 0xFE};
    auto unit = [&payload](uint32_t value) {
        payload.push_back(uint8_t(value & 0xFF));
        payload.push_back(uint8_t(value >> 8));
    };
    for (char32_t c : text) {
        if (c > 0xFFFF) {
            const uint32_t offset = uint32_t(c) - 0x10000;
            unit(0xD800 + (offset >> 10));
            unit(0xDC00 + (offset & 0x3FF));
        } else {
            unit(uint32_t(c));
        }
    }
    appendFrame(area, identifier, payload);
}

std::u32string prepared(const std::optional<std::string>& text) { return text ? trimmed(decodeUtf8(*text)) : U""; }

bool startsWithPngSignature(const std::vector<uint8_t>& bytes) {
    return bytes.size() >= 4 && bytes[0] == 0x89 && bytes[1] == 0x50 && bytes[2] == 0x4E && bytes[3] == 0x47;
}

}  // namespace

std::vector<uint8_t> MP3Writer::id3(const AudioTags& tags) {
    std::vector<uint8_t> area;
    appendTextFrame(area, "TIT2", prepared(tags.title));
    appendTextFrame(area, "TPE1", prepared(tags.artist));
    appendTextFrame(area, "TALB", prepared(tags.album));
    // Trimmed before the cut, so "  2001" gives 2001; "2019-05-03" gives 2019.
    appendTextFrame(area, "TYER", trimmed(prepared(tags.year).substr(0, 4)));

    if (tags.artwork && !tags.artwork->empty()) {
        const std::string_view mime = startsWithPngSignature(*tags.artwork) ? "image/png" : "image/jpeg";
        std::vector<uint8_t> payload{0x00};
        payload.insert(payload.end(), mime.begin(), mime.end());
        payload.insert(payload.end(), {0x00, 0x03, 0x00});  // end of type, front cover, no description
        payload.insert(payload.end(), tags.artwork->begin(), tags.artwork->end());
        // A picture too large for the tag's 28-bit size is left out rather than corrupting the tag.
        if (area.size() + 10 + payload.size() <= LargestTagBody) appendFrame(area, "APIC", payload);
    }
    if (area.empty()) return {};

    const auto size = uint32_t(area.size());
    std::vector<uint8_t> tag{'I', 'D', '3', 0x03, 0x00, 0x00,
                             uint8_t((size >> 21) & 0x7F), uint8_t((size >> 14) & 0x7F),
                             uint8_t((size >> 7) & 0x7F), uint8_t(size & 0x7F)};
    tag.insert(tag.end(), area.begin(), area.end());
    return tag;
}

}  // namespace quarrix
