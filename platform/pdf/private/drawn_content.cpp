/*
 * Scans a content stream token by token and stops at the first operator that paints. Strings,
 * comments and names are skipped as units, so their letters are not taken for operators. Nothing
 * is executed: painting that would leave no visible trace counts as well.
 */
#include "platform/pdf/private/drawn_content.h"

#include <cctype>
#include <cstring>
#include <set>

namespace quarrix::pdf::detail {

bool contentDrawsSomething(std::string_view content) {
    static const std::set<std::string_view> painting = {"Tj", "TJ", "'", "\"", "S", "s", "f", "F", "f*", "B",
                                                        "B*", "b", "b*", "Do", "sh", "BI"};
    const auto isDelimiter = [](char character) {
        // std::strchr also finds the terminating zero of its list, so a zero byte in the stream
        // separates tokens as white space does.
        return std::isspace(static_cast<unsigned char>(character)) || std::strchr("()<>[]{}/%", character);
    };
    size_t at = 0;
    while (at < content.size()) {
        const char character = content[at];
        if (character == '(') {  // a string, whose brackets nest and whose backslash escapes
            // For "(a(b)c)" the depth goes 1, 2, 1, 0, and only the last bracket ends the string.
            int depth = 0;
            for (; at < content.size(); ++at) {
                if (content[at] == '\\') ++at;
                else if (content[at] == '(') ++depth;
                else if (content[at] == ')' && --depth == 0) break;
            }
            ++at;
        } else if (character == '%') {
            while (at < content.size() && content[at] != '\n' && content[at] != '\r') ++at;
        } else if (character == '<' && at + 1 < content.size() && content[at + 1] != '<') {
            const size_t end = content.find('>', at);  // a hexadecimal string
            at = end == std::string_view::npos ? content.size() : end + 1;
        } else if (character == '/') {
            // In "/f 12 Tf" the name must not pass for the fill operator f.
            for (++at; at < content.size() && !isDelimiter(content[at]); ++at) {}
        } else if (isDelimiter(character)) {
            ++at;
        } else {
            const size_t start = at;
            while (at < content.size() && !isDelimiter(content[at])) ++at;
            // BI returns before the image's binary data is reached.
            if (painting.count(content.substr(start, at - start))) return true;
        }
    }
    return false;
}

}  // namespace quarrix::pdf::detail
