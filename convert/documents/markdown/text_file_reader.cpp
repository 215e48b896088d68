#include "convert/documents/markdown/text_file_reader.h"

#include "catalog/tool_error.h"
#include "platform/text/text_decoding.h"

#include <fstream>
#include <iterator>

namespace quarrix::MarkdownOps {

std::string readTextFile(const std::filesystem::path& file) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) throw ToolError::unreadable(file.filename().string());
    std::ifstream in(file, std::ios::binary);
    std::string bytes(std::istreambuf_iterator<char>(in), {});
    if (in.bad() || !in.is_open()) throw ToolError::unreadable(file.filename().string());
    if (auto text = text::decodeDetected(bytes)) return std::move(*text);
    if (auto text = text::decodeWindows1252(bytes)) return std::move(*text);
    throw ToolError::unreadable(file.filename().string());
}

}  // namespace quarrix::MarkdownOps
