/*
 * Loads a whole file as bytes, picks an encoding and returns UTF-8 that has passed one shared
 * check. Both readers fall back on the same detection; the HTML one first tries the charsets the
 * page declares, unless a byte-order mark is there. Failures name the file without its folder.
 */
#include "convert/documents/markdown/text_file_reader.h"

#include "catalog/tool_error.h"
#include "convert/documents/markdown/html_charset.h"
#include "platform/text/text_decoding.h"
#include "platform/text/unicode_characters.h"

#include <fstream>
#include <iterator>
#include <optional>

namespace quarrix::MarkdownOps {

namespace {

std::string readBytes(const std::filesystem::path& file) {
    std::error_code error;
    // With the error code passed in, a missing file or a folder gives false here and ends as a
    // ToolError, not a filesystem exception.
    if (!std::filesystem::is_regular_file(file, error)) throw ToolError::unreadable(file.filename().string());
    std::ifstream in(file, std::ios::binary);
    std::string bytes(std::istreambuf_iterator<char>(in), {});
    if (in.bad() || !in.is_open()) throw ToolError::unreadable(file.filename().string());
    return bytes;
}

bool hasByteOrderMark(std::string_view bytes) {
    return bytes.starts_with("\xEF\xBB\xBF") || bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF");
}

std::string checkedText(std::optional<std::string> text, const std::filesystem::path& file) {
    if (!text) throw ToolError::unreadable(file.filename().string());
    if (!looksLikeText(*text)) throw ToolError::notText(file.filename().string());
    return std::move(*text);
}

std::optional<std::string> detected(std::string_view bytes) {
    if (auto text = text::decodeDetected(bytes)) return text;
    // Windows-1252 comes last because it accepts nearly any bytes: tried first, it would read the
    // UTF-8 bytes C3 A9 as "Ã©" instead of "é".
    return text::decodeWindows1252(bytes);
}

}  // namespace

bool looksLikeText(std::string_view text) {
    std::size_t characters = 0;
    std::size_t strange = 0;
    for (std::size_t position = 0; position < text.size();) {
        const char32_t c = text::nextCodePoint(text, position);
        if (c == 0) return false;
        ++characters;
        const bool isControl = (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f') || (c >= 0x7F && c < 0xA0);
        if (isControl || c == 0xFFFD) ++strange;
    }
    // One strange character in 10 fails (10 < 10), one in 11 passes; empty text needs its own
    // clause, as 0 < 0 is false.
    return strange * 10 < characters || characters == 0;
}

std::string readTextFile(const std::filesystem::path& file) { return checkedText(detected(readBytes(file)), file); }

std::string readHtmlFile(const std::filesystem::path& file) {
    const std::string bytes = readBytes(file);
    if (hasByteOrderMark(bytes)) return checkedText(detected(bytes), file);
    for (const std::string& label : declaredCharsets(bytes)) {
        // The first label that decodes settles it: if its text then fails the check, that throws
        // and no later label is tried.
        if (auto text = text::decodeCharset(bytes, label)) return checkedText(std::move(text), file);
    }
    return checkedText(detected(bytes), file);
}

}  // namespace quarrix::MarkdownOps
