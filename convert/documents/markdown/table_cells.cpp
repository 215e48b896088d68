/*
 * Fits list markers and code onto a table cell's single line, writing each code line that is not
 * blank as its own span.
 */
#include "convert/documents/markdown/table_cells.h"

#include "convert/documents/markdown/markdown_escapes.h"
#include "convert/documents/markdown/text_lines.h"

namespace quarrix::MarkdownOps {

std::string cellItemMarker(std::optional<long long> number) {
    return number ? std::to_string(*number) + ". " : std::string("• ");
}

std::string cellCode(std::string_view code, CellPipes pipes) {
    const std::string lines = normalizeLineBreaks(code);
    std::string out;
    for (const std::string_view line : splitLines(lines)) {
        const auto end = line.find_last_not_of(" \t");
        if (end == std::string_view::npos) continue;  // a line of a cell cannot be empty
        std::string kept(line.substr(0, end + 1));
        if (pipes == CellPipes::EscapeNow) {
            // Resuming at pipe + 2 steps over the added backslash and the pipe itself: "a|b"
            // becomes "a\|b" and the search goes on at index 3, not finding the same pipe forever.
            for (auto pipe = kept.find('|'); pipe != std::string::npos; pipe = kept.find('|', pipe + 2)) kept.insert(pipe, 1, '\\');
        }
        if (!out.empty()) out += cellLineBreak;
        out += codeSpan(kept);
    }
    return out;
}

}  // namespace quarrix::MarkdownOps
