/*
 * Turns the loose strings and half-set styles of word-processor files into definite values: runs
 * with complete font traits, numbers, link targets, heading levels and table cells. Text is
 * matched by rule, with letter case folded for ASCII only, and input that fits no rule gives none,
 * 0 or false instead of an exception. The functions neither call each other nor keep state between
 * calls, so their order is free.
 */
#include "convert/documents/markdown/word_documents.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string>
#include <vector>

namespace quarrix::MarkdownOps {

bool isMonospaceFamily(std::string_view family) {
    std::string lower(family);
    // Setting bit 0x20 lowers an ASCII capital, 'C' (0x43) to 'c' (0x63); other bytes, such as
    // those of UTF-8 sequences, pass unchanged whatever the locale.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c | 0x20 : c); });
    static constexpr std::array<std::string_view, 8> names = {"courier", "consolas", "menlo",       "monaco",
                                                              "mono",    "fixedsys", "lucida console", "typewriter"};
    return std::any_of(names.begin(), names.end(), [&](std::string_view name) { return lower.find(name) != std::string::npos; });
}

StyledRun styledRun(std::string text, const CharacterStyle& style, double defaultSize, std::optional<std::string> link,
                    std::shared_ptr<const ParagraphStyle> paragraph) {
    StyledRun run;
    run.text = std::move(text);
    run.font = FontTraits{style.size.value_or(defaultSize), style.bold.value_or(false), style.italic.value_or(false),
                          style.monospace.value_or(false)};
    if (style.strike.value_or(false)) run.strikethrough = 1;
    run.link = std::move(link);
    run.isUnderlined = style.underline.value_or(false);
    run.paragraph = std::move(paragraph);
    return run;
}

std::optional<int> integerValue(const std::string* text) {
    if (!text) return std::nullopt;
    int value = 0;
    // Parsing stops at the first character that is no digit, so "12pt" gives 12; a leading blank
    // or plus sign, or a value too large for int, gives none.
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error != std::errc() || end == text->data()) return std::nullopt;
    return value;
}

std::optional<std::string> hyperlinkTarget(std::string_view instruction) {
    const auto start = instruction.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos || !instruction.substr(start).starts_with("HYPERLINK")) return std::nullopt;
    // The arguments: quoted or bare words; a switch ("\l", "\o") may take the next one.
    std::vector<std::string> words;
    // The 9 is the length of "HYPERLINK". Each branch moves `at` forward, which ends the loop.
    for (std::size_t at = start + 9; at < instruction.size();) {
        const char c = instruction[at];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++at;
        } else if (c == '"') {
            const auto close = instruction.find('"', at + 1);
            // An unclosed quote voids the whole instruction, even if an address was already read.
            if (close == std::string_view::npos) return std::nullopt;
            words.emplace_back(instruction.substr(at + 1, close - at - 1));
            at = close + 1;
        } else {
            // A quote also ends a bare word, so \l"x" splits into the switch and its value.
            auto end = instruction.find_first_of(" \t\r\n\"", at);
            if (end == std::string_view::npos) end = instruction.size();
            words.emplace_back(instruction.substr(at, end - at));
            at = end;
        }
    }
    std::optional<std::string> address, anchor;
    for (std::size_t index = 0; index < words.size(); ++index) {
        const std::string& word = words[index];
        if (word.size() == 2 && word[0] == '\\') {
            // \l names the place; \o (tooltip) and \t (frame) carry a value that is no address.
            const char letter = word[1];
            if ((letter == 'l' || letter == 'o' || letter == 't') && index + 1 < words.size()) {
                if (letter == 'l') anchor = words[index + 1];
                // Steps over the switch's value; otherwise a tooltip standing before the address
                // would be taken as the address.
                ++index;
            }
        } else if (!address) {
            address = word;
        }
    }
    // "a.htm" with \l "x" gives "a.htm#x"; an empty anchor leaves the address alone.
    if (address && anchor && !anchor->empty()) return *address + "#" + *anchor;
    if (address) return address;
    if (anchor) return "#" + *anchor;
    return std::nullopt;
}

int headingLevelOfStyleName(std::string_view name) {
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c | 0x20 : c); });
    // Eight characters of prefix and one digit make 9, so "heading 10" gives 0.
    if (!lower.starts_with("heading ") || lower.size() != 9) return 0;
    const char digit = lower.back();
    return digit >= '1' && digit <= '9' ? digit - '0' : 0;
}

bool isCodeStyleName(std::string_view name) {
    std::string key;
    for (std::size_t index = 0; index < name.size(); ++index) {
        if (name.substr(index).starts_with("_20_")) {
            // Together with the loop's own step this passes all four characters. Without it
            // "Source_20_Code" would become "source20code" and match nothing.
            index += 3;
            continue;
        }
        const auto c = static_cast<unsigned char>(name[index]);
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) key += static_cast<char>(c);
        else if (c >= 'A' && c <= 'Z') key += static_cast<char>(c | 0x20);
    }
    return key == "sourcecode" || key == "htmlpreformatted" || key == "preformattedtext" || key == "codeblock";
}

// Works on a copy, so `outer` stays valid for its other paragraphs. The first nesting fills
// `nested` and further ones append to `deeper`; once that holds 32 places, a still deeper table
// gets its outer cell back unchanged.
ParagraphStyle::Cell cellOf(const std::optional<ParagraphStyle::Cell>& outer, std::size_t table, std::size_t row,
                            std::size_t column) {
    if (!outer) return {table, row, column, std::nullopt};
    ParagraphStyle::Cell cell = *outer;
    if (!cell.nested) {
        cell.nested = ParagraphStyle::Cell::Nested{table, row, column};
    } else if (cell.deeper.size() < 32) {
        cell.deeper.push_back({table, row, column});
    }
    return cell;
}

}  // namespace quarrix::MarkdownOps
