// Pictures inside animations: re-encoding them smaller, base64 for data URIs, and the picture
// types of archive files.
#include "convert/documents/lottie/lottie_ops.h"

#include "convert/documents/image/image_ops.h"
#include "platform/image/image_decoder.h"
#include "platform/image/image_encoder.h"

#include <array>
#include <cmath>

namespace quarrix::LottieOps {

namespace {

// A character's position is its six-bit value, so base64Value must stay the exact inverse of this
// order.
constexpr char base64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// A picture is scaled down only when it is this much over its budget.
constexpr double sizeTolerance = 1.05;
// Pictures may keep twice their display size, for sharp rendering on dense screens.
constexpr double displayScale = 2;
// A picture is decoded whole into memory; larger ones (a hostile archive can hold a small file
// that claims a huge picture) are left as they are.
constexpr std::int64_t maxPicturePixels = 40'000'000;

// -1 marks a character outside the alphabet. "=" gets it too, so padding anywhere but at the end
// makes decodeBase64 fail.
int base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

std::string lowercase(std::string_view text) {
    std::string result(text);
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which bytes above 127 can be.
    for (char& c : result) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

// None when either side is missing or not a number; recompress then keeps the picture's own size.
// Zero or negative sides do pass through here and are ignored there.
std::optional<PictureSize> displaySize(const Json& asset) {
    const auto width = asset.find("w");
    const auto height = asset.find("h");
    if (width == asset.end() || height == asset.end() || !width->is_number() || !height->is_number())
        return std::nullopt;
    return PictureSize{displayScale * width->get<double>(), displayScale * height->get<double>()};
}

}  // namespace

std::optional<std::string> decodeBase64(std::string_view text) {
    // Line breaks or missing padding are not tolerated: the text must be whole groups of four.
    // Empty text passes and gives empty bytes, not a failure.
    if (text.size() % 4 != 0) return std::nullopt;
    std::string bytes;
    bytes.reserve(text.size() / 4 * 3);
    for (std::size_t at = 0; at < text.size(); at += 4) {
        // "=" may only end the text: "ab==" or "abc=".
        int padding = 0;
        if (at + 4 == text.size() && text[at + 3] == '=') padding = text[at + 2] == '=' ? 2 : 1;
        std::array<int, 4> values{};
        for (int i = 0; i < 4 - padding; ++i) {
            values[i] = base64Value(text[at + i]);
            if (values[i] < 0) return std::nullopt;
        }
        // Four six-bit values make 24 bits, or three bytes: "TWFu" gives "Man". Padded places stay
        // 0 and their bytes are not written, so "TWE=" gives "Ma" and "TQ==" gives "M".
        const std::uint32_t group = (values[0] << 18) | (values[1] << 12) | (values[2] << 6) | values[3];
        bytes += static_cast<char>((group >> 16) & 0xFF);
        if (padding < 2) bytes += static_cast<char>((group >> 8) & 0xFF);
        if (padding < 1) bytes += static_cast<char>(group & 0xFF);
    }
    return bytes;
}

std::string encodeBase64(std::string_view bytes) {
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t at = 0;
    for (; at + 3 <= bytes.size(); at += 3) {
        // Without the unsigned casts a byte above 127 would be sign-extended and its high bits
        // would overwrite the bytes beside it.
        const std::uint32_t group = (static_cast<unsigned char>(bytes[at]) << 16) |
                                    (static_cast<unsigned char>(bytes[at + 1]) << 8) |
                                    static_cast<unsigned char>(bytes[at + 2]);
        text += base64Alphabet[(group >> 18) & 63];
        text += base64Alphabet[(group >> 12) & 63];
        text += base64Alphabet[(group >> 6) & 63];
        text += base64Alphabet[group & 63];
    }
    const std::size_t rest = bytes.size() - at;
    // One or two bytes are left over. A single "M" fills two characters and gives "TQ=="; two
    // bytes fill three characters and need one "=".
    if (rest > 0) {
        std::uint32_t group = static_cast<unsigned char>(bytes[at]) << 16;
        if (rest == 2) group |= static_cast<unsigned char>(bytes[at + 1]) << 8;
        text += base64Alphabet[(group >> 18) & 63];
        text += base64Alphabet[(group >> 12) & 63];
        text += rest == 2 ? base64Alphabet[(group >> 6) & 63] : '=';
        text += '=';
    }
    return text;
}

std::string mimeTypeForName(std::string_view fileName) {
    // The endings are tested without their dot, and a name that matches none of them counts as
    // JPEG.
    const std::string name = lowercase(fileName);
    if (name.ends_with("png")) return "image/png";
    if (name.ends_with("webp")) return "image/webp";
    if (name.ends_with("gif")) return "image/gif";
    if (name.ends_with("svg")) return "image/svg+xml";
    return "image/jpeg";
}

std::string extensionForDataUri(std::string_view dataUri) {
    // Twenty characters cover the longest prefix tested, so the picture data behind it is not
    // copied. "jp" matches both "jpg" and "jpeg".
    const std::string start = lowercase(dataUri.substr(0, 20));
    if (start.starts_with("data:image/jp")) return "jpg";
    if (start.starts_with("data:image/webp")) return "webp";
    if (start.starts_with("data:image/gif")) return "gif";
    if (start.starts_with("data:image/svg")) return "svg";
    return "png";
}

std::optional<Picture> recompress(std::string_view bytes, std::optional<PictureSize> maxSize) {
    // Any failure keeps the original picture: re-encoding is only ever an improvement.
    try {
        image::Bitmap picture = image::decodeBytes(bytes, maxPicturePixels);
        const double width = picture.width();
        const double height = picture.height();
        // With a budget of 400 x 200, a 410-pixel-wide picture is within the tolerance and stays,
        // while 1000 x 500 gets the factor 0.4 and becomes 400 x 200. The smaller ratio keeps the
        // proportions and fits both sides; it is below 1 here, so nothing is enlarged. The floor
        // of 1 keeps a very thin picture from rounding to no pixels.
        if (maxSize && maxSize->width > 0 && maxSize->height > 0 &&
            (maxSize->width * sizeTolerance < width || maxSize->height * sizeTolerance < height)) {
            const double factor = std::min(maxSize->width / width, maxSize->height / height);
            picture = ImageOps::resize(picture, {std::max(std::round(factor * width), 1.0),
                                                 std::max(std::round(factor * height), 1.0)});
        }
        // JPEG has no alpha channel, so a picture with transparency must go to PNG.
        const bool isTransparent = ImageOps::hasTransparency(picture);
        const auto codec = isTransparent ? image::Codec::Png : image::Codec::Jpeg;
        std::string encoded = image::encodeToMemory(picture, codec, {pictureQuality, nullptr});
        // A result of equal size is refused too, so callers replace a picture only when bytes are
        // saved, even if it was scaled down.
        if (encoded.size() >= bytes.size()) return std::nullopt;
        return Picture{std::move(encoded), isTransparent ? "image/png" : "image/jpeg"};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<std::string> embeddedPicture(const Json& asset) {
    if (!asset.is_object()) return std::nullopt;
    const auto picture = asset.find("p");
    if (picture == asset.end() || !picture->is_string()) return std::nullopt;
    const std::string& uri = picture->get_ref<const std::string&>();
    // The data begins after the first comma. If it is not base64, as with SVG written as plain
    // text, decodeBase64 gives none and the asset is left alone.
    const auto comma = uri.find(',');
    if (!uri.starts_with("data:image") || comma == std::string::npos) return std::nullopt;
    return decodeBase64(std::string_view(uri).substr(comma + 1));
}

void recompressEmbeddedPictures(Json& root) {
    const auto assets = root.find("assets");
    if (assets == root.end() || !assets->is_array()) return;
    for (auto& asset : *assets) {
        const auto bytes = embeddedPicture(asset);
        if (!bytes) continue;
        const auto smaller = recompress(*bytes, displaySize(asset));
        if (!smaller) continue;
        // The whole prefix is rebuilt because the type may have changed, for example from PNG to
        // JPEG. The asset's "w" and "h" stay, as they give the display size and not the pixel
        // size.
        asset["p"] = "data:" + smaller->mimeType + ";base64," + encodeBase64(smaller->bytes);
    }
}

}  // namespace quarrix::LottieOps
