// libFuzzer entry: HTML is untrusted input, so the converter must survive any bytes, in linear
// time, and the plain-text direction must survive its own output and the raw input alike.
#include "convert/documents/markdown/html_to_markdown.h"
#include "convert/documents/markdown/markdown_to_plain_text.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto markdown = quarrix::MarkdownOps::fromHTML(input);
    (void)quarrix::MarkdownOps::toPlainText(markdown);
    (void)quarrix::MarkdownOps::toPlainText(input);
    return 0;
}
