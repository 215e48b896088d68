#include "convert/documents/markdown/line_rewrites.h"

#include "platform/text/unicode_regex.h"

#include <gtest/gtest.h>

#include <array>
#include <random>

namespace quarrix::MarkdownOps {
namespace {

// The line rules are written out by hand so that no line can make them slow; what they must
// equal is this table of regular expressions, replaced in order: the block markers, and the
// HTML rule on its own.
std::string replacedByPatterns(std::string text, bool isHtmlRule) {
    static const std::array<std::pair<text::Regex, std::string_view>, 6> markerRules = {{
        {text::Regex("^\\s{0,3}#{1,6}\\s+"), ""},
        {text::Regex("\\s+#+\\s*$"), ""},
        {text::Regex("^(\\s*)>\\s?"), "$1"},
        {text::Regex("^(\\s*)[-*+]\\s+\\[[xX]\\]\\s+"), "$1☑ "},
        {text::Regex("^(\\s*)[-*+]\\s+\\[ \\]\\s+"), "$1☐ "},
        {text::Regex("^(\\s*)[-*+]\\s+"), "$1• "},
    }};
    static const text::Regex htmlRule(
        "(?<!\\\\)(?:<!--(?:-?>|[\\s\\S]*?-->)|<!\\[CDATA\\[[\\s\\S]*?\\]\\]>|<![A-Za-z][^>]*>|<\\?[\\s\\S]*?\\?>"
        "|</[A-Za-z][A-Za-z0-9-]*[ \\t\\n\\x0B\\f\\r]*>|<[A-Za-z][A-Za-z0-9-]*(?:[ \\t\\n\\x0B\\f\\r]+[A-Za-z_:][A-Za-z0-9_.:-]*"
        "(?:[ \\t\\n\\x0B\\f\\r]*=[ \\t\\n\\x0B\\f\\r]*(?:[^ \\t\\n\\x0B\\f\\r\"'=<>`]+|'[^']*'|\"[^\"]*\"))?)*"
        "[ \\t\\n\\x0B\\f\\r]*/?>)");
    if (isHtmlRule) return htmlRule.replaceAll(text, "");
    for (const auto& [pattern, replacement] : markerRules) text = pattern.replaceAll(text, replacement);
    return text;
}

bool isDelimiterByPattern(const std::string& trimmed) {
    static const text::Regex pattern("^\\|?\\s*:?-{3,}:?\\s*(\\|\\s*:?-{3,}:?\\s*)*\\|?$");
    return trimmed.find('|') != std::string::npos && pattern.contains(trimmed);
}

bool isRuleByPattern(const std::string& trimmed) {
    static const text::Regex pattern("^([-*_])(\\s*\\1){2,}$");
    return pattern.contains(trimmed);
}

// Random short lines built from the pieces the patterns care about, Unicode blanks and line
// separators (which "$" may stand before) included.
TEST(LineRewrites, EqualTheirPatterns) {
    const std::array<std::string_view, 62> pieces = {
        "[", "]", "(", ")", "!", "<", ">", "\"", "#", "#", "##", " ", " ", "\t", "a", "-", "-", "---", "*", "+",
        "_", "x", "X", "http://", "https://", "\u00A0", "\u2028", "\f", "\v", "\u0085", "\xff", "é", "> ", "- ",
        "[x]", "[ ]", "|", "|", ":", "s", "](", "![", "@", "\\", "ftp:", "1", "</", ".",
        "<!--", "-->", "<![CDATA[", "]]>", "<?", "?>", "<a", "<!D", "=", "'", "/>", "\n", " b=", "x-1",
    };
    std::mt19937 random(17);
    for (int round = 0; round < 100'000; ++round) {
        std::string line;
        for (auto count = random() % 12; count > 0; --count) line += pieces[random() % pieces.size()];
        SCOPED_TRACE(line);
        ASSERT_EQ(rewriteBlockMarkers(line), replacedByPatterns(line, false));
        ASSERT_EQ(removeHtmlTags(line), replacedByPatterns(line, true));
        // Paragraphs reach the rewrites whole; the line tests only ever see single lines.
        if (line.find('\n') != std::string::npos) continue;
        ASSERT_EQ(isTableDelimiter(line), isDelimiterByPattern(line));
        ASSERT_EQ(isHorizontalRule(line), isRuleByPattern(line));
    }
}

}  // namespace
}  // namespace quarrix::MarkdownOps
