// libFuzzer entry: HTML, Markdown and plain text files are untrusted input, so every reader must
// survive any bytes, in linear time: the converters as given the raw bytes, and the text as the
// tool reads it (decoded) through plain text → Markdown and Markdown → plain text.
#include "convert/documents/markdown/html_to_markdown.h"
#include "convert/documents/markdown/markdown_blocks.h"
#include "convert/documents/markdown/markdown_to_plain_text.h"
#include "platform/text/text_decoding.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quarrix;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto markdown = MarkdownOps::fromHTML(input);
    (void)MarkdownOps::toPlainText(markdown);
    (void)MarkdownOps::toPlainText(input);

    const auto decoded = text::decodeDetected(input);
    const std::string text = decoded ? *decoded : text::decodeWindows1252(input).value_or("");
    (void)MarkdownOps::toPlainText(MarkdownOps::assemble(MarkdownOps::plainBlocks(text)));
    return 0;
}
