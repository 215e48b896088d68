// How SvgDocument talks to the renderer program over the renderer's standard input and output.
// Each message is one line: a word, then numbers, separated by spaces. The words that carry bytes
// (a path, the SVG text, pixels, a failure's detail) give their count as the last number, and
// the bytes follow the line feed at once.
//
//   requests                          replies
//   open <n> + path                   size <width> <height>
//   text <n> + SVG text               size <width> <height>
//   pdf <n> + path                    done
//   png <width> <height> <n> + path   band <fraction>, answered go or stop; then done or stopped
//   rgba <width> <height>             pixels <n> + packed RGBA rows
//   any of them                       failed <kind> <n> + detail (SvgFailure's kind and words)
//   close                             (none: the document is dropped, and another may be opened)
//
// The renderer ends when its input does, or, holding no document, after a few idle seconds.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarrix::svg::detail {

struct ProtocolLine {
    std::string word;
    std::vector<double> numbers;  // exact for every size and count there is (below 2^53)
};

// The line, its line feed included. Numbers are written the shortest way that reads back the same.
std::string protocolLine(std::string_view word, std::initializer_list<double> numbers = {});

// A line as received, without its line feed; none when it isn't a word and numbers.
std::optional<ProtocolLine> parseProtocolLine(std::string_view text);

}  // namespace quarrix::svg::detail
