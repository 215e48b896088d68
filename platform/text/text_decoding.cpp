#include "platform/text/text_decoding.h"
#include "platform/free_with.h"

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ucnv_err.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace quarrix::text {

namespace {

using Converter = std::unique_ptr<UConverter, FreeWith<ucnv_close>>;

bool isUtf8(std::string_view bytes) {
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

// Converts with ICU's converter of that name, `onUndefined` deciding what a byte sequence the
// encoding does not define becomes (ICU's stop callback fails the conversion). None when the
// name is unknown or the conversion fails.
std::optional<std::string> convert(const char* encoding, std::string_view bytes, UConverterToUCallback onUndefined) {
    UErrorCode status = U_ZERO_ERROR;
    Converter converter(ucnv_open(encoding, &status));
    if (U_FAILURE(status) || !converter) return std::nullopt;
    ucnv_setToUCallBack(converter.get(), onUndefined, nullptr, nullptr, nullptr, &status);
    if (U_FAILURE(status)) return std::nullopt;
    icu::UnicodeString text(bytes.data(), static_cast<int32_t>(bytes.size()), converter.get(), status);
    if (U_FAILURE(status)) return std::nullopt;
    std::string utf8;
    text.toUTF8String(utf8);
    return utf8;
}

std::optional<std::string> convertStrictly(const char* encoding, std::string_view bytes) {
    return convert(encoding, bytes, UCNV_TO_U_CALLBACK_STOP);
}

bool startsWith(std::string_view bytes, std::string_view prefix) { return bytes.substr(0, prefix.size()) == prefix; }

}  // namespace

std::optional<std::string> decodeDetected(std::string_view bytes) {
    using namespace std::string_view_literals;
    if (startsWith(bytes, "\xEF\xBB\xBF"sv)) {
        bytes.remove_prefix(3);
        if (!isUtf8(bytes)) return std::nullopt;
        return std::string(bytes);
    }
    // UTF-32 before UTF-16: the little-endian UTF-32 mark begins with the UTF-16 one.
    if (startsWith(bytes, "\xFF\xFE\x00\x00"sv)) return convertStrictly("UTF-32LE", bytes.substr(4));
    if (startsWith(bytes, "\x00\x00\xFE\xFF"sv)) return convertStrictly("UTF-32BE", bytes.substr(4));
    if (startsWith(bytes, "\xFF\xFE"sv)) return convertStrictly("UTF-16LE", bytes.substr(2));
    if (startsWith(bytes, "\xFE\xFF"sv)) return convertStrictly("UTF-16BE", bytes.substr(2));
    if (!isUtf8(bytes)) return std::nullopt;
    return std::string(bytes);
}

std::optional<std::string> decodeWindows1252(std::string_view bytes) { return convertStrictly("windows-1252", bytes); }

namespace {

// Web labels whose meaning differs from ICU's converter of that name, after the web's encoding
// standard: the old names of Western, Turkish, Thai, Korean, Chinese and Big5 text name their
// Windows supersets there, which is what pages so labelled really hold.
const char* converterFor(std::string_view label) {
    static constexpr std::array<std::pair<std::string_view, const char*>, 47> overrides = {{
        {"ansi_x3.4-1968", "windows-1252"}, {"ascii", "windows-1252"}, {"cp819", "windows-1252"},
        {"csisolatin1", "windows-1252"}, {"ibm819", "windows-1252"}, {"iso-8859-1", "windows-1252"},
        {"iso-ir-100", "windows-1252"}, {"iso8859-1", "windows-1252"}, {"iso88591", "windows-1252"},
        {"iso_8859-1", "windows-1252"}, {"iso_8859-1:1987", "windows-1252"}, {"l1", "windows-1252"},
        {"latin1", "windows-1252"}, {"us-ascii", "windows-1252"}, {"x-user-defined", "windows-1252"},
        {"iso-8859-9", "windows-1254"}, {"iso8859-9", "windows-1254"}, {"latin5", "windows-1254"},
        {"l5", "windows-1254"}, {"iso_8859-9", "windows-1254"},
        {"tis-620", "windows-874"}, {"iso-8859-11", "windows-874"}, {"iso8859-11", "windows-874"},
        {"dos-874", "windows-874"},
        {"euc-kr", "windows-949"}, {"cseuckr", "windows-949"}, {"ks_c_5601-1987", "windows-949"},
        {"ks_c_5601-1989", "windows-949"}, {"ksc5601", "windows-949"}, {"ksc_5601", "windows-949"},
        {"korean", "windows-949"}, {"iso-ir-149", "windows-949"}, {"csksc56011987", "windows-949"},
        {"gb2312", "gb18030"}, {"gbk", "gb18030"}, {"chinese", "gb18030"}, {"csgb2312", "gb18030"},
        {"gb_2312", "gb18030"}, {"gb_2312-80", "gb18030"}, {"iso-ir-58", "gb18030"}, {"x-gbk", "gb18030"},
        {"csiso58gb231280", "gb18030"},
        {"big5", "Big5-HKSCS"}, {"cn-big5", "Big5-HKSCS"}, {"x-x-big5", "Big5-HKSCS"}, {"csbig5", "Big5-HKSCS"},
        {"x-sjis", "windows-31j"},
    }};
    const auto found = std::find_if(overrides.begin(), overrides.end(), [&](const auto& entry) { return entry.first == label; });
    return found == overrides.end() ? nullptr : found->second;
}

// Undefined sequences become U+FFFD, as a browser shows them. ICU's own substitution writes U+001A,
// a control character, for a single byte that a legacy table leaves undefined.
void writeReplacementCharacter(const void*, UConverterToUnicodeArgs* arguments, const char*, int32_t,
                               UConverterCallbackReason reason, UErrorCode* status) {
    if (reason > UCNV_IRREGULAR) return;  // a reset, a close or a clone: nothing to write
    *status = U_ZERO_ERROR;
    static constexpr UChar replacement = 0xFFFD;
    ucnv_cbToUWriteUChars(arguments, &replacement, 1, 0, status);
}

bool isUtf16Label(std::string_view label) {
    static constexpr std::array<std::string_view, 9> labels = {"utf-16", "utf-16le", "utf-16be", "unicode", "ucs-2",
                                                               "csunicode", "iso-10646-ucs-2", "unicodefeff", "unicodefffe"};
    return std::find(labels.begin(), labels.end(), label) != labels.end();
}

}  // namespace

std::optional<std::string> decodeCharset(std::string_view bytes, std::string_view label) {
    const auto begin = label.find_first_not_of(" \t\n\r\f");
    if (begin == std::string_view::npos) return std::nullopt;
    std::string name(label.substr(begin, label.find_last_not_of(" \t\n\r\f") + 1 - begin));
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c | 0x20 : c); });
    if (isUtf16Label(name)) name = "utf-8";
    if (name == "utf-8" || name == "utf8" || name == "unicode-1-1-utf-8") {
        if (isUtf8(bytes)) return std::string(bytes);
    }
    const char* converterName = converterFor(name);
    return convert(converterName ? converterName : name.c_str(), bytes, writeReplacementCharacter);
}

}  // namespace quarrix::text
