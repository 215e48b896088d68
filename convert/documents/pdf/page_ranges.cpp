/*
 * Turns a typed page selection into 0-based indexes in stages, and turns such a list back into
 * text. Spaces around joining dashes go first, because the next stage cuts the text at spaces.
 * Each piece is then cut at its dashes, trimmed, read as numbers and checked against the page
 * count. One bad piece rejects the whole text, so a caller never gets part of a selection.
 */
#include "convert/documents/pdf/page_ranges.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <unordered_set>

namespace quarrix::PageRanges {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// "1 - 3", "1 -3" and "1- 3" lose the spaces beside the dash, so the dash joins the numbers
// instead of standing alone (a lone "-" would select every page).
std::string joinSpacedDashes(std::string_view text) {
    std::string joined;
    joined.reserve(text.size());
    for (size_t index = 0; index < text.size(); ++index) {
        const char c = text[index];
        if (c == ' ') {
            // Drop a run of spaces that separates a digit from a joining dash, or the reverse.
            size_t end = index;
            while (end < text.size() && text[end] == ' ') ++end;
            // Looks at the output so far, not at the input, so spaces already dropped do not
            // count.
            const char before = joined.empty() ? '\0' : joined.back();
            const char after = end < text.size() ? text[end] : '\0';
            const auto nextNonSpace = [&](size_t from) {
                while (from < text.size() && text[from] == ' ') ++from;
                return from < text.size() ? text[from] : '\0';
            };
            const auto previousNonSpaceBeforeDash = [&]() {
                // `joined` ends with the dash; look before it.
                size_t position = joined.size() - 1;
                while (position > 0 && joined[position - 1] == ' ') --position;
                return position > 0 ? joined[position - 1] : '\0';
            };
            // Digits are required on both sides of the dash. In "1 -" nothing follows it, so the
            // space stays and the text later splits into "1" and "-".
            const bool isBeforeDash = isDigit(before) && after == '-' && isDigit(nextNonSpace(end + 1));
            const bool isAfterDash = before == '-' && isDigit(after) && isDigit(previousNonSpaceBeforeDash());
            if (isBeforeDash || isAfterDash) {
                // The loop's own increment then lands on the first character after the run.
                index = end - 1;
                continue;
            }
        }
        joined.push_back(c);
    }
    return joined;
}

// Tab and the Unicode space separators (general category Zs), as UTF-8 prefixes/suffixes.
size_t spaceLengthAt(std::string_view text, size_t index) {
    const auto byte = [&](size_t offset) {
        return index + offset < text.size() ? static_cast<unsigned char>(text[index + offset]) : 0u;
    };
    if (byte(0) == ' ' || byte(0) == '\t') return 1;
    if (byte(0) == 0xC2 && byte(1) == 0xA0) return 2;                          // U+00A0
    if (byte(0) == 0xE1 && byte(1) == 0x9A && byte(2) == 0x80) return 3;       // U+1680
    if (byte(0) == 0xE2 && byte(1) == 0x80 && (byte(2) <= 0x8A || byte(2) == 0xAF)) return 3;  // U+2000-200A, 202F
    if (byte(0) == 0xE2 && byte(1) == 0x81 && byte(2) == 0x9F) return 3;       // U+205F
    if (byte(0) == 0xE3 && byte(1) == 0x80 && byte(2) == 0x80) return 3;       // U+3000
    return 0;
}

// Plain spaces are gone by the time parse calls this, so it matters for tabs and wider spaces, as
// in "5\t-7".
std::string_view trimmed(std::string_view text) {
    while (!text.empty()) {
        const size_t length = spaceLengthAt(text, 0);
        if (length == 0) break;
        text.remove_prefix(length);
    }
    for (bool isTrimming = true; isTrimming && !text.empty();) {
        isTrimming = false;
        // Spaces can be recognised only from their first byte, so each suffix of one to three
        // bytes is tried. The match must have exactly the suffix's length, so that it ends where
        // the text ends.
        for (size_t length = 1; length <= 3 && length <= text.size(); ++length)
            if (spaceLengthAt(text, text.size() - length) == length) {
                text.remove_suffix(length);
                isTrimming = true;
                break;
            }
    }
    return text;
}

// An optional "+" and ASCII digits only, within 64 bits.
std::optional<std::int64_t> decimal(std::string_view text) {
    // from_chars accepts no plus sign but would accept a minus, hence the strip here and the digit
    // check below. A lone "+" or a second sign is refused.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || !std::all_of(text.begin(), text.end(), isDigit)) return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// With keepsEmpty, "5-" cut at "-" gives "5" and an empty piece, which is how parse sees an open
// end. Without it, repeated separators such as ", " leave nothing behind. The pieces are views
// into `text`, which must outlive them.
std::vector<std::string_view> split(std::string_view text, std::string_view separators, bool keepsEmpty) {
    std::vector<std::string_view> pieces;
    size_t start = 0;
    // Runs one step past the last character to close the final piece; the size test comes first so
    // that text[index] is not read there.
    for (size_t index = 0; index <= text.size(); ++index) {
        if (index == text.size() || separators.find(text[index]) != std::string_view::npos) {
            if (keepsEmpty || index > start) pieces.push_back(text.substr(start, index - start));
            start = index + 1;
        }
    }
    return pieces;
}

}  // namespace

std::optional<std::vector<int>> parse(std::string_view text, int pageCount) {
    const std::string joined = joinSpacedDashes(text);
    const std::vector<std::string_view> pieces = split(joined, ",; ", false);
    if (pieces.empty() || pageCount < 1) return std::nullopt;

    std::vector<int> indexes;
    std::unordered_set<int> seen;
    for (const std::string_view piece : pieces) {
        std::vector<std::string_view> parts = split(piece, "-", true);
        for (auto& part : parts) part = trimmed(part);
        std::int64_t start = 0;
        std::int64_t end = 0;
        if (parts.size() == 1) {
            const auto page = decimal(parts[0]);
            if (!page) return std::nullopt;
            start = end = *page;
        } else if (parts.size() == 2) {
            const auto first = parts[0].empty() ? std::optional<std::int64_t>(1) : decimal(parts[0]);
            const auto last = parts[1].empty() ? std::optional<std::int64_t>(pageCount) : decimal(parts[1]);
            // An open end can also make a range run backwards: "9-" in an 8-page document becomes
            // 9 to 8 and is refused.
            if (!first || !last || *last < *first) return std::nullopt;
            start = *first;
            end = *last;
        } else {
            return std::nullopt;
        }
        // Must come before the loop: it bounds the number of steps by pageCount and keeps the cast
        // to int in range, however large the typed number was.
        if (start < 1 || end > pageCount) return std::nullopt;
        for (std::int64_t page = start; page <= end; ++page) {
            const int index = static_cast<int>(page - 1);
            // The set only filters repeats, while the vector keeps the order: "3, 1-4" gives {2,
            // 0, 1, 3}.
            if (seen.insert(index).second) indexes.push_back(index);
        }
    }
    return indexes;
}

std::string describe(const std::vector<int>& indexes) {
    std::string text;
    size_t runStart = 0;
    for (size_t index = 0; index < indexes.size(); ++index) {
        // A run goes on only while the next index is exactly one higher. {4, 5, 2} closes at 5 and
        // again at 2 and reads "5-6, 3"; an empty list gives an empty text.
        const bool isRunEnd = index + 1 == indexes.size() || indexes[index + 1] != indexes[index] + 1;
        if (!isRunEnd) continue;
        if (!text.empty()) text += ", ";
        text += std::to_string(indexes[runStart] + 1);
        if (index > runStart) text += "-" + std::to_string(indexes[index] + 1);
        runStart = index + 1;
    }
    return text;
}

}  // namespace quarrix::PageRanges
