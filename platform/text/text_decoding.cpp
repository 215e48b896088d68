#include "platform/text/text_decoding.h"
#include "platform/free_with.h"

#include <memory>

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace quarrix::text {

namespace {

using Converter = std::unique_ptr<UConverter, FreeWith<ucnv_close>>;

bool isValidUtf8(std::string_view bytes) {
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    const auto length = static_cast<int32_t>(bytes.size());
    for (int32_t index = 0; index < length;) {
        if (data[index] < 0x80) {
            ++index;
            continue;
        }
        UChar32 codePoint = 0;
        U8_NEXT(data, index, length, codePoint);
        if (codePoint < 0) return false;
    }
    return true;
}

// Converts with ICU, failing on any byte sequence the encoding does not define.
std::optional<std::string> convertStrictly(const char* encoding, std::string_view bytes) {
    UErrorCode status = U_ZERO_ERROR;
    Converter converter(ucnv_open(encoding, &status));
    if (U_FAILURE(status)) return std::nullopt;
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    if (U_FAILURE(status)) return std::nullopt;
    icu::UnicodeString text(bytes.data(), static_cast<int32_t>(bytes.size()), converter.get(), status);
    if (U_FAILURE(status)) return std::nullopt;
    std::string utf8;
    text.toUTF8String(utf8);
    return utf8;
}

bool startsWith(std::string_view bytes, std::string_view prefix) { return bytes.substr(0, prefix.size()) == prefix; }

}  // namespace

std::optional<std::string> decodeDetected(std::string_view bytes) {
    using namespace std::string_view_literals;
    if (startsWith(bytes, "\xEF\xBB\xBF"sv)) {
        bytes.remove_prefix(3);
        if (!isValidUtf8(bytes)) return std::nullopt;
        return std::string(bytes);
    }
    // UTF-32 before UTF-16: the little-endian UTF-32 mark begins with the UTF-16 one.
    if (startsWith(bytes, "\xFF\xFE\x00\x00"sv)) return convertStrictly("UTF-32LE", bytes.substr(4));
    if (startsWith(bytes, "\x00\x00\xFE\xFF"sv)) return convertStrictly("UTF-32BE", bytes.substr(4));
    if (startsWith(bytes, "\xFF\xFE"sv)) return convertStrictly("UTF-16LE", bytes.substr(2));
    if (startsWith(bytes, "\xFE\xFF"sv)) return convertStrictly("UTF-16BE", bytes.substr(2));
    if (!isValidUtf8(bytes)) return std::nullopt;
    return std::string(bytes);
}

std::optional<std::string> decodeWindows1252(std::string_view bytes) { return convertStrictly("windows-1252", bytes); }

}  // namespace quarrix::text
