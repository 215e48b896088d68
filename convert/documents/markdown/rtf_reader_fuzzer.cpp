// libFuzzer entry: RTF files are untrusted input, so the reader must survive any bytes, within
// its group depth, in linear time, and its styled text must convert.
#include "convert/documents/markdown/rich_text_to_markdown.h"
#include "convert/documents/markdown/rtf_reader.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quarrix::MarkdownOps;
    try {
        (void)fromStyledText(rtfText(std::string_view(reinterpret_cast<const char*>(data), size)));
    } catch (const RtfFailure&) {
    }
    return 0;
}
