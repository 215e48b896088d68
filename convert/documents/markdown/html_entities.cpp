/*
 * Replaces character references in one pass from left to right. decodeEntities finds an "&", has
 * matchReference check the form up to the ";", and resolves the captured part as a number through
 * numericValue, or as a name through namedEntity and then htmlNamedReference. The input is copied
 * in stretches between replacements, so a reference that resolves to nothing passes through
 * unchanged.
 */
#include "convert/documents/markdown/html_entities.h"

#include "platform/text/unicode_characters.h"

#include <array>
#include <cstdint>
#include <utility>

namespace quarrix::MarkdownOps {

namespace {

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// Expects a character that isHexDigit accepts. Setting bit 0x20 turns "B" into "b", which gives 1
// + 10 = 11.
int hexValue(char c) { return isDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10; }

// The scalar value a numeric reference names, or nothing when it does not fit in 32 bits, lies
// beyond U+10FFFF or in the surrogate range.
std::optional<char32_t> numericValue(std::string_view digits, int base) {
    std::uint64_t value = 0;
    for (const char c : digits) {
        value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(hexValue(c));
        // Testing after each digit keeps the value below 2^36 at this point, so the 64-bit product
        // cannot wrap however many digits follow. Leading zeros do no harm.
        if (value > 0xFFFFFFFFu) return std::nullopt;
    }
    if (value >= 0x110000 || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
    return static_cast<char32_t>(value);
}

// Matches "&(#[xX][0-9a-fA-F]+|#[0-9]+|[a-zA-Z][a-zA-Z0-9]*);" at `start` (which holds "&"); returns the
// end of the match and the captured reference.
std::optional<std::pair<std::size_t, std::string_view>> matchReference(std::string_view text, std::size_t start) {
    std::size_t position = start + 1;
    // Moves `position` over the accepted characters and tells whether there was at least one,
    // which turns down "&#;" and "&#x;".
    const auto take = [&](auto&& accepts) {
        const std::size_t from = position;
        while (position < text.size() && accepts(text[position])) ++position;
        return position > from;
    };
    bool isMatched = false;
    if (position < text.size() && text[position] == '#') {
        ++position;
        if (position < text.size() && (text[position] == 'x' || text[position] == 'X')) {
            ++position;
            isMatched = take(isHexDigit);
        } else {
            isMatched = take(isDigit);
        }
    } else if (position < text.size() && isAsciiLetter(text[position])) {
        // Names may hold digits after their first letter ("frac12", "sup2").
        isMatched = take([](char c) { return isAsciiLetter(c) || isDigit(c); });
    }
    if (!isMatched || position >= text.size() || text[position] != ';') return std::nullopt;
    // For "&#x41;" at 0 the ";" is at 5, so the end is 6 and the capture "#x41". The capture is
    // never empty, which lets decodeEntities read its first character unchecked.
    return std::pair{position + 1, text.substr(start + 1, position - start - 1)};
}

}  // namespace

std::optional<std::string_view> namedEntity(std::string_view name) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 20> table = {{
        {"amp", "&"},         {"lt", "<"},          {"gt", ">"},          {"quot", "\""},
        {"apos", "'"},        {"nbsp", " "},        {"mdash", "\u2014"},  {"ndash", "\u2013"},
        {"hellip", "\u2026"}, {"lsquo", "\u2018"},  {"rsquo", "\u2019"},  {"ldquo", "\u201C"},
        {"rdquo", "\u201D"},  {"copy", "\u00A9"},   {"reg", "\u00AE"},    {"trade", "\u2122"},
        {"bull", "\u2022"},   {"middot", "\u00B7"}, {"euro", "\u20AC"},   {"pound", "\u00A3"},
    }};
    // Guards the six-byte buffer below. The longest names in the table, such as "hellip", have six
    // letters, so a longer one could not match anyway.
    if (name.size() > 6) return std::nullopt;
    char lowered[6];
    // Digits already have bit 0x20 set and stay as they are, while capital letters become small
    // ones.
    for (std::size_t index = 0; index < name.size(); ++index) lowered[index] = static_cast<char>(name[index] | 0x20);
    const std::string_view key(lowered, name.size());
    for (const auto& [entity, text] : table) {
        // The view points into the static table, so it stays valid after the call, whatever
        // happens to `name`.
        if (entity == key) return text;
    }
    return std::nullopt;
}

std::string decodeEntities(std::string_view text) {
    auto ampersand = text.find('&');
    if (ampersand == std::string_view::npos) return std::string(text);
    std::string out;
    out.reserve(text.size());
    // Everything before `copied` is already in `out`, in its original or its replaced form.
    std::size_t copied = 0;
    while (ampersand != std::string_view::npos) {
        const auto match = matchReference(text, ampersand);
        if (!match) {
            // Steps over this "&" alone, since the very next character may start a reference: in
            // "&&lt;" the second "&" does.
            ampersand = text.find('&', ampersand + 1);
            continue;
        }
        const auto [end, reference] = *match;
        std::optional<std::string> replacement;
        if (reference[0] == '#') {
            const bool isHex = reference.size() > 1 && (reference[1] == 'x' || reference[1] == 'X');
            if (const auto value = numericValue(reference.substr(isHex ? 2 : 1), isHex ? 16 : 10)) {
                replacement.emplace();
                text::appendCodePoint(*replacement, *value);
            }
        } else if (const auto named = namedEntity(reference)) {
            // The small table answers first, so its matching in any letter case and its plain
            // space for "nbsp" win over htmlNamedReference.
            replacement = std::string(*named);
        } else if (const auto html = htmlNamedReference(reference)) {
            replacement = std::string(*html);
        }
        // Without a replacement `copied` stays put, and the reference goes out with the next
        // stretch. In "a&lt;b&#xD800;c" the first match leaves "a<" and `copied` at 5; the
        // surrogate has no value, so the tail "b&#xD800;c" is appended as written.
        if (replacement) {
            out.append(text.substr(copied, ampersand - copied));
            out += *replacement;
            copied = end;
        }
        // The regular expression's next search starts after this match, replaced or not.
        ampersand = text.find('&', end);
    }
    out.append(text.substr(copied));
    return out;
}

}  // namespace quarrix::MarkdownOps
