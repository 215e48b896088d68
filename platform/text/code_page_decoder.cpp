/*
 * Opens one ICU converter at construction and reuses it for each decode, going from code page
 * bytes through UTF-16 to UTF-8. The converter carries state, so one decoder must not run on two
 * threads at once.
 */
#include "platform/text/code_page_decoder.h"

#include <unicode/ucnv.h>
#include <unicode/unistr.h>

namespace quarrix::text {

struct CodePageDecoder::Converter {
    UConverter* handle = nullptr;
    ~Converter() {
        if (handle) ucnv_close(handle);
    }
};

CodePageDecoder::CodePageDecoder(int codePage) : m_converter(std::make_unique<Converter>()) {
    const std::string number = std::to_string(codePage);
    // The first name ICU opens wins: 1251 tries windows-1251, then cp1251, then windows-1252.
    for (const std::string& name : {"windows-" + number, "cp" + number, std::string("windows-1252")}) {
        UErrorCode status = U_ZERO_ERROR;
        m_converter->handle = ucnv_open(name.c_str(), &status);
        if (U_SUCCESS(status) && m_converter->handle) break;
        if (m_converter->handle) ucnv_close(m_converter->handle);
        m_converter->handle = nullptr;
    }
}

CodePageDecoder::~CodePageDecoder() = default;

std::string CodePageDecoder::decode(std::string_view bytes) {
    std::string utf8;
    if (bytes.empty()) return utf8;
    if (!m_converter->handle) {
        // With no converter at all, ASCII survives and each other byte becomes one question mark.
        for (const char c : bytes) utf8 += static_cast<unsigned char>(c) < 0x80 ? c : '?';
        return utf8;
    }
    UErrorCode status = U_ZERO_ERROR;
    // Drops state left by an earlier call, such as half of a double-byte character.
    ucnv_reset(m_converter->handle);
    const icu::UnicodeString text(bytes.data(), static_cast<int32_t>(bytes.size()), m_converter->handle, status);
    if (U_FAILURE(status)) return utf8;
    text.toUTF8String(utf8);
    return utf8;
}

}  // namespace quarrix::text
