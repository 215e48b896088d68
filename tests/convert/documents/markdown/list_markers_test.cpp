#include "convert/documents/markdown/list_markers.h"

#include "platform/text/text.h"
#include "platform/text/unicode_regex.h"

#include <gtest/gtest.h>

#include <array>
#include <random>

namespace quarrix::MarkdownOps {
namespace {

// What the hand-written matcher must equal: the marker pattern's match length in UTF-16 units.
std::optional<std::size_t> lengthByPattern(const std::string& line) {
    static const text::Regex pattern(
        "^[ \\t]*(?:(?:[•◦▪▫●○■□–—·\\-*+]|\\(?\\d{1,3}[.)]|\\(?[a-zA-Z][.)]|[ivxlcdmIVXLCDM]{1,5}[.)])[ \\t]+|\\d{1,3}\\t+)");
    const auto match = pattern.search(line);
    if (!match) return std::nullopt;
    return text::utf16Length(std::string_view(line).substr(0, match->end()));
}

TEST(ListMarkers, EqualTheirPattern) {
    const std::array<std::string_view, 23> pieces = {" ", "\t", "\t", "-", "•", "—", "(", ")", ".", "1", "2", "3",
                                                     "٣", "a", "b", "i", "v", "x", "I", "M", "z", "é", "\u00A0"};
    std::mt19937 random(17);
    for (int round = 0; round < 100'000; ++round) {
        std::string line;
        for (auto count = random() % 9; count > 0; --count) line += pieces[random() % pieces.size()];
        SCOPED_TRACE(line);
        ASSERT_EQ(listMarkerLength(line), lengthByPattern(line));
    }
}

// As a regular expression, the blanks after a marker overflowed the matcher's stack.
TEST(ListMarkers, LongBlankRuns) {
    const std::string blanks(2'000'000, ' ');
    EXPECT_EQ(listMarkerLength("-" + blanks + "x"), blanks.size() + 1);
    EXPECT_EQ(listMarkerLength("12" + std::string(2'000'000, '\t') + "x"), blanks.size() + 2);
    EXPECT_EQ(listMarkerLength(blanks + "x"), std::nullopt);
}

}  // namespace
}  // namespace quarrix::MarkdownOps
