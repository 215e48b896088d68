// libFuzzer entry: the XML walks of DOCX and ODT. The first byte chooses the format; the rest is
// cut at each NUL byte into the package's parts (DOCX: document, styles, numbering, relationships;
// ODT: content, styles), so the fuzzer can reach the style, list and link tables too.
#include "convert/documents/markdown/docx_reader.h"
#include "convert/documents/markdown/odt_reader.h"
#include "convert/documents/markdown/rich_text_to_markdown.h"
#include "platform/xml/xml_tree.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quarrix::MarkdownOps;
    if (size < 1) return 0;
    const bool isDocx = data[0] & 1;
    std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    std::vector<std::string> parts;
    while (parts.size() < 4) {
        const auto end = rest.find('\0');
        parts.emplace_back(rest.substr(0, end));
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    parts.resize(4);
    try {
        const auto text = isDocx ? docxText({parts[0], parts[1], parts[2], parts[3]}) : odtText(parts[0], parts[1]);
        (void)fromStyledText(text);
    } catch (const quarrix::xml::XmlFailure&) {
    }
    return 0;
}
