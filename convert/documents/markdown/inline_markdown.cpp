/*
 * Turns a range of styled text, counted in UTF-16 units, into inline Markdown. Runs are clipped to
 * the range, cleaned and merged with a neighbour of equal style; each merged run is then written
 * with its markers, and whether it starts a line depends on the output before it. Line breaks
 * become hard breaks only once everything is joined. Two separate helpers work on font sizes: one
 * finds the prevailing size, the other rates a text's size against it.
 */
#include "convert/documents/markdown/styled_text.h"

#include "convert/documents/markdown/markdown_escapes.h"
#include "platform/text/unicode_characters.h"

#include <cmath>
#include <map>

namespace quarrix::MarkdownOps {

namespace {

// Neighbours of equal style share one entry, so two bold runs "a" and "b" give "**ab**" and not
// "**a****b**".
struct MergedRun {
    std::string text;
    InlineStyle style;
    std::optional<std::size_t> note{};  // a note's mark, written as "[^n]"
};

// Attachment placeholders carry no text; line separators are line breaks within a paragraph.
std::string cleanRunText(std::string_view text) {
    static constexpr std::string_view attachment = "\xEF\xBF\xBC";     // U+FFFC
    static constexpr std::string_view lineSeparator = "\xE2\x80\xA8";  // U+2028
    std::string out;
    out.reserve(text.size());
    for (std::size_t index = 0; index < text.size();) {
        const auto rest = text.substr(index);
        if (rest.starts_with(attachment)) {
            index += attachment.size();
        } else if (rest.starts_with(lineSeparator)) {
            out += '\n';
            index += lineSeparator.size();
        } else {
            out += text[index++];
        }
    }
    return out;
}

// A run's text escaped line by line: each line after a line break starts a line of its own,
// where "#", ">", "-", "+" or "1." would open a block.
std::string escapeLines(std::string_view text, TextPlace place) {
    std::string out;
    while (true) {
        const auto end = text.find('\n');
        out += escapeText(text.substr(0, end), place);
        if (end == std::string_view::npos) return out;
        out += '\n';
        text = text.substr(end + 1);
        // Indentation is copied unescaped so that the escaping meets the first visible character
        // as the line's start. When only blanks remain, `first` is npos and the minimum takes them
        // all.
        const auto first = text.find_first_not_of(" \t");
        out.append(text.substr(0, std::min(first, text.size())));
        text = text.substr(std::min(first, text.size()));
        place.isAtLineStart = true;
    }
}

// Whether nothing but blanks stands on the last line of `written`.
bool endsAtLineStart(std::string_view written) {
    const auto last = written.find_last_not_of(" \t");
    return last == std::string_view::npos || written[last] == '\n';
}

// Blanks at either end stay outside the markers, because "** a**" is not emphasis in Markdown: a
// bold " a " becomes " **a** ". A run of blanks alone gets no markers at all.
std::string writeRun(const MergedRun& run, bool isAtLineStart) {
    if (run.note) return "[^" + std::to_string(*run.note) + "]";
    const std::string_view text = run.text;
    const auto coreBegin = text.find_first_not_of(" \t");
    if (coreBegin == std::string_view::npos) return run.text;
    const auto coreEnd = text.find_last_not_of(" \t") + 1;
    const auto lead = text.substr(0, coreBegin);
    const auto core = text.substr(coreBegin, coreEnd - coreBegin);
    const auto trail = text.substr(coreEnd);

    std::string piece;
    if (run.style.isCode) {
        // A code span cannot hold a line break: a line of it starting "<!--" or "<div" would
        // open raw HTML instead. Each line is a span of its own.
        std::string_view rest = core;
        while (true) {
            const auto end = rest.find('\n');
            // An empty line gets no span, since a pair of backquotes with nothing between them is
            // not a code span.
            if (const auto line = rest.substr(0, end); !line.empty()) piece += codeSpan(line);
            if (end == std::string_view::npos) break;
            piece += '\n';
            rest = rest.substr(end + 1);
        }
    } else {
        // A marked run puts "*", "~~" or "[" ahead of its text, so its first character no longer
        // stands at the line start. Lines after a break inside the run are still escaped as line
        // starts.
        const bool isMarked = run.style.isBold || run.style.isItalic || run.style.isStruck || run.style.link;
        piece = escapeLines(core, {isAtLineStart && !isMarked, run.style.link.has_value(), false});
        const char* emphasis = run.style.isBold && run.style.isItalic ? "***"
                               : run.style.isBold                     ? "**"
                               : run.style.isItalic                   ? "*"
                                                                      : "";
        piece = emphasis + piece + emphasis;
        if (run.style.isStruck) piece = "~~" + piece + "~~";
    }
    // The link goes outermost: a bold, struck link reads "[~~**a**~~](target)".
    if (run.style.link) piece = "[" + piece + "](" + linkDestination(*run.style.link) + ")";
    return std::string(lead) + piece + std::string(trail);
}

}  // namespace

InlineStyle InlineStyle::of(const StyledRun& run) {
    InlineStyle style;
    if (run.font) {
        style.isBold = run.font->isBold;
        style.isItalic = run.font->isItalic;
        style.isCode = run.font->isMonospace;
    }
    style.isStruck = run.strikethrough.value_or(0) != 0;
    style.link = run.link;
    return style;
}

std::string escape(std::string_view text) { return escapeText(text, {}); }

std::string inlineMarkdown(const StyledText& text, TextRange range) {
    if (range.length < 1) return {};
    const std::size_t rangeEnd = range.location + range.length;
    std::vector<MergedRun> merged;
    std::size_t runStart = 0;
    for (const auto& run : text.runs) {
        const std::size_t runLength = text::utf16Length(run.text);
        const std::size_t runEnd = runStart + runLength;
        // With runs "abc" and "def" and a range at 2 of length 3, the first run gives units 2 to
        // 3, "c", and the second 3 to 5, "de".
        const std::size_t from = std::max(runStart, range.location);
        const std::size_t to = std::min(runEnd, rangeEnd);
        if (from < to) {
            const auto begin = text::utf8Offset(run.text, from - runStart);
            const auto end = text::utf8Offset(run.text, to - runStart);
            std::string piece = cleanRunText(std::string_view(run.text).substr(begin, end - begin));
            // A note is kept even when its cleaned text is empty, as only its mark is written.
            if (run.note) {
                merged.push_back({std::move(piece), {}, run.note});
            } else if (!piece.empty()) {
                const auto style = InlineStyle::of(run);
                // A note carries the default style, so without the last test plain text after it
                // would be merged into it and lost.
                if (!merged.empty() && merged.back().style == style && !merged.back().note) {
                    merged.back().text += piece;
                } else {
                    merged.push_back({std::move(piece), style});
                }
            }
        }
        runStart = runEnd;
        if (runStart >= rangeEnd) break;
    }

    std::string joined;
    for (const auto& run : merged) joined += writeRun(run, endsAtLineStart(joined));
    std::string out;
    out.reserve(joined.size());
    for (const char c : joined) {
        // Two blanks before a line break make it a hard break; a bare one would read as a space.
        if (c == '\n') out += "  ";
        out += c;
    }
    return std::string(text::trimWhiteSpace(out));
}

// The size that covers the most text, not the most runs. Rounding to half points lets 11.98 and 12
// count together; on a tie the smaller size wins, as the map is ordered and the comparison strict.
double bodyFontSize(const StyledText& text) {
    std::map<long long, std::size_t> tally;  // half points → UTF-16 units
    for (const auto& run : text.runs) {
        if (!run.font) continue;
        tally[std::llround(run.font->pointSize * 2)] += text::utf16Length(run.text);
    }
    if (tally.empty()) return 12;
    auto best = tally.begin();
    for (auto it = tally.begin(); it != tally.end(); ++it) {
        if (it->second > best->second) best = it;
    }
    return static_cast<double>(best->first) / 2;
}

// Returns 0 for no heading, which includes long texts and a body size that cannot be divided by.
// With a body of 12, size 21 gives level 1, 17 level 2, 14 level 3 and 13 none.
int headingLevelBySize(std::string_view text, double size, double bodySize) {
    if (text::utf16Length(text) > 200 || bodySize <= 0) return 0;
    const double ratio = size / bodySize;
    if (ratio >= 1.75) return 1;
    if (ratio >= 1.4) return 2;
    if (ratio >= 1.15) return 3;
    return 0;
}

}  // namespace quarrix::MarkdownOps
