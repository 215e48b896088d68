// Bytes in a Windows code page (as RTF documents name them: 1252, 1251, 932…) to UTF-8. Bytes the
// code page does not define become U+FFFD; an unknown code page is read as Windows-1252.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace quarrix::text {

class CodePageDecoder {
public:
    explicit CodePageDecoder(int codePage);
    ~CodePageDecoder();
    CodePageDecoder(const CodePageDecoder&) = delete;
    CodePageDecoder& operator=(const CodePageDecoder&) = delete;

    std::string decode(std::string_view bytes);

private:
    struct Converter;
    std::unique_ptr<Converter> m_converter;
};

}  // namespace quarrix::text
