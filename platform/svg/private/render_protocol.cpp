/*
 * Turns a word and its numbers into one line of text and back, the same in every locale.
 */
#include "platform/svg/private/render_protocol.h"

#include <charconv>

namespace quarrix::svg::detail {

std::string protocolLine(std::string_view word, std::initializer_list<double> numbers) {
    std::string line(word);
    for (const double number : numbers) {
        char digits[32];
        // The shortest form of a double needs at most 24 characters (-2.2250738585072014e-308), so
        // this can't run out of room.
        const auto written = std::to_chars(digits, digits + sizeof digits, number);
        line += ' ';
        line.append(digits, written.ptr);
    }
    line += '\n';
    return line;
}

std::optional<ProtocolLine> parseProtocolLine(std::string_view text) {
    ProtocolLine line;
    const auto space = text.find(' ');
    line.word = text.substr(0, space);
    if (line.word.empty()) return std::nullopt;
    // Without a space the whole text is the word and no numbers follow.
    text.remove_prefix(space == std::string_view::npos ? text.size() : space + 1);
    while (!text.empty()) {
        double number = 0;
        const auto read = std::from_chars(text.data(), text.data() + text.size(), number);
        if (read.ec != std::errc()) return std::nullopt;
        line.numbers.push_back(number);
        text.remove_prefix(static_cast<std::size_t>(read.ptr - text.data()));
        if (!text.empty()) {
            // "size 12x" fails here; a doubled space fails in from_chars, which skips no blanks,
            // while a single trailing one passes.
            if (text.front() != ' ') return std::nullopt;
            text.remove_prefix(1);
        }
    }
    return line;
}

}  // namespace quarrix::svg::detail
