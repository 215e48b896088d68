/*
 * Turns literal strings into pieces of Markdown: escaped running text, and the delimiters for code
 * spans, code blocks, link targets and link titles. Running text, targets and titles share one
 * test for character references, since a reader decodes "&amp;" in all three. Code gets longer
 * delimiters instead of backslashes, because a backslash inside code is an ordinary character. No
 * state is kept between calls.
 */
#include "convert/documents/markdown/markdown_escapes.h"

#include "convert/documents/markdown/html_entities.h"
#include "convert/documents/markdown/text_lines.h"

#include <algorithm>
#include <vector>

namespace quarrix::MarkdownOps {

namespace {

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// "&" followed by what a Markdown reader would decode: "#digits;", "#xhex;" or a name HTML
// defines, with its ";".
bool startsReference(std::string_view text, std::size_t ampersand) {
    std::size_t position = ampersand + 1;
    const bool isNumeric = position < text.size() && text[position] == '#';
    if (isNumeric) ++position;
    const std::size_t start = position;
    // The limit keeps a long unbroken word after "&" from being scanned to its end.
    while (position < text.size() && position - start <= 32 && (isAsciiLetter(text[position]) || isDigit(text[position])))
        ++position;
    // "AT&T" lacks the ";" and "&;" lacks a name, so neither needs a backslash.
    if (position == start || position >= text.size() || text[position] != ';') return false;
    return isNumeric || htmlNamedReference(text.substr(start, position - start)).has_value();
}

// "<" followed by what could open raw HTML or an automatic link.
bool startsTag(std::string_view text, std::size_t lessThan) {
    if (lessThan + 1 >= text.size()) return false;
    const char next = text[lessThan + 1];
    // "a < b" and "<3" stay as they are, while "<b" and "</" count as tags.
    return isAsciiLetter(next) || next == '/' || next == '!' || next == '?';
}

// The end of the text counts like a blank, since a lone "#" or "-" already opens an empty heading
// or item.
bool endsAt(std::string_view text, std::size_t position) {
    return position >= text.size() || text[position] == ' ' || text[position] == '\t';
}

// The length of the longest run of `c` in `text`.
std::size_t longestRun(std::string_view text, char c) {
    std::size_t longest = 0;
    std::size_t run = 0;
    for (const char each : text) {
        run = each == c ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

}  // namespace

// Only the start of the whole text is tested for a block marker, so text of several lines has to
// come line by line, as plainBlocks passes it after trimming.
std::string escapeText(std::string_view text, TextPlace place) {
    std::string out;
    out.reserve(text.size() + text.size() / 8 + 2);
    std::size_t index = 0;
    if (place.isAtLineStart && !text.empty()) {
        const char first = text[0];
        std::size_t hashes = 0;
        while (hashes < text.size() && text[hashes] == '#') ++hashes;
        const bool isHeadingMarker = hashes >= 1 && hashes <= 6 && endsAt(text, hashes);
        // "=" could underline the paragraph above as a heading. "- x" and "--" are caught here,
        // while "-5" stays readable.
        if (isHeadingMarker || first == '>' || first == '=' ||
            ((first == '-' || first == '+') && (endsAt(text, 1) || text[1] == first))) {
            out += '\\';
            out += first;
            index = 1;
        } else if (isDigit(first)) {
            // "1986. A fine year" would start a numbered list.
            std::size_t digits = 0;
            while (digits < text.size() && digits < 10 && isDigit(text[digits])) ++digits;
            // A list number has at most nine digits; the count above runs to ten so that a longer
            // number can be told apart. "1986. A" becomes "1986\. A".
            if (digits <= 9 && digits < text.size() && (text[digits] == '.' || text[digits] == ')') &&
                endsAt(text, digits + 1)) {
                out.append(text, 0, digits);
                out += '\\';
                out += text[digits];
                index = digits + 1;
            }
        }
    }
    // Starts after whatever was written above, which would otherwise appear twice. The characters
    // tested are all ASCII, so multi-byte UTF-8 sequences pass through whole.
    for (; index < text.size(); ++index) {
        const char c = text[index];
        bool isMarkup = false;
        switch (c) {
            case '\\':
            case '*':
            case '_':
            case '`':
            case '[':
                isMarkup = true;
                break;
            case ']':
                isMarkup = place.isInBrackets;
                break;
            case '|':
                isMarkup = place.isInTableCell;
                break;
            case '<':
                isMarkup = startsTag(text, index);
                break;
            case '&':
                isMarkup = startsReference(text, index);
                break;
            case '~':
                // Looks both ways so that each "~" of a pair gets its backslash: "a~~b" becomes
                // "a\~\~b", but "~5" is unchanged.
                isMarkup = (index + 1 < text.size() && text[index + 1] == '~') || (index > 0 && text[index - 1] == '~');
                break;
            default:
                break;
        }
        if (isMarkup) out += '\\';
        out += c;
    }
    return out;
}

std::string codeSpan(std::string_view content) {
    // The shortest run of backquotes that does not occur inside.
    std::vector<bool> taken(2, false);
    std::size_t run = 0;
    // Goes one step past the end so that a run of backquotes closing the content is recorded too.
    for (std::size_t index = 0; index <= content.size(); ++index) {
        if (index < content.size() && content[index] == '`') {
            ++run;
            continue;
        }
        if (run > 0) {
            if (taken.size() <= run) taken.resize(run + 1, false);
            taken[run] = true;
        }
        run = 0;
    }
    // Only a run of exactly the fence's length would close the span: content with runs of 1 and 2
    // gets 3, content with only a run of 2 gets 1.
    std::size_t length = 1;
    while (length < taken.size() && taken[length]) ++length;
    const std::string fence(length, '`');
    const bool isAllSpaces = content.find_first_not_of(' ') == std::string_view::npos;
    // A reader strips one space from each end when both ends have one, unless the content is all
    // spaces. Padding " a " therefore preserves its own spaces, and content of spaces alone needs
    // none.
    const bool needsPadding = !content.empty() && !isAllSpaces &&
                              (content.front() == '`' || content.back() == '`' ||
                               (content.front() == ' ' && content.back() == ' '));
    const char* padding = needsPadding ? " " : "";
    return fence + padding + std::string(content) + padding + fence;
}

// A longest run of 2 still gives three backquotes; a run of 3 gives four.
std::string codeFence(std::string_view content) { return std::string(std::max<std::size_t>(3, longestRun(content, '`') + 1), '`'); }

std::string linkDestination(std::string_view target) {
    int depth = 0;
    bool isBalanced = true;
    bool hasBlank = false;
    for (const char c : target) {
        if (c == '(') ++depth;
        // Remembers a ")" that comes too early, since ")(" brings the depth back to 0 without
        // pairing up.
        if (c == ')' && --depth < 0) isBalanced = false;
        if (c == ' ' || c == '\t' || c == '\n' || static_cast<unsigned char>(c) < 0x20) hasBlank = true;
    }
    // A leading "<" would itself be read as the start of the pointed form, so such a target is
    // wrapped and its "<" escaped.
    const bool isPointed = hasBlank || !isBalanced || depth != 0 || (!target.empty() && target.front() == '<');
    std::string out;
    if (isPointed) out += '<';
    for (std::size_t index = 0; index < target.size(); ++index) {
        const char c = target[index];
        // Even the pointed form cannot span lines, so line feeds are dropped: "a", line feed, "b"
        // gives "<ab>".
        if (c == '\n') continue;
        // A backslash before a letter is literal in Markdown, so "C:\dir" keeps its single one.
        const bool isEscaped = (c == '\\' && index + 1 < target.size() && isAsciiPunctuation(target[index + 1])) ||
                               (isPointed && (c == '<' || c == '>')) ||
                               (c == '&' && startsReference(target, index));
        if (isEscaped) out += '\\';
        out += c;
    }
    if (isPointed) out += '>';
    return out;
}

std::string linkTitle(std::string_view title) {
    std::string out = "\"";
    for (std::size_t index = 0; index < title.size(); ++index) {
        const char c = title[index];
        // A reference is escaped here too, so that a title holding "&amp;" shows those five
        // characters instead of "&".
        if (c == '"' || (c == '\\' && index + 1 < title.size() && isAsciiPunctuation(title[index + 1])) ||
            (c == '&' && startsReference(title, index)))
            out += '\\';
        out += c;
    }
    return out + "\"";
}

}  // namespace quarrix::MarkdownOps
