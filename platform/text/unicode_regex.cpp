/*
 * Compiles a pattern once and runs it over UTF-8 bytes in place, without converting the searched
 * text to UTF-16. Each search or replacement builds a Search, which ties a fresh ICU matcher to
 * the text, and reads the groups of a hit out as byte offsets. replaceAll walks the hits from left
 * to right, copying the text between them and expanding the replacement for each. ICU status codes
 * go through check, which turns failures into UnicodeError.
 */
#include "platform/text/unicode_regex.h"
#include "platform/free_with.h"

#include "platform/text/unicode_error.h"

#include <unicode/regex.h>
#include <unicode/utext.h>

namespace quarrix::text {

namespace {

using TextHandle = std::unique_ptr<UText, FreeWith<utext_close>>;

void check(UErrorCode status, const char* what) {
    if (U_FAILURE(status)) throw UnicodeError(std::string(what) + ": " + u_errorName(status));
}

// A matcher reading `text` in place: native indices of a UTF-8 UText are byte offsets.
struct Search {
    // The matcher reads through this handle and the handle reads the caller's bytes, so both the
    // bytes and the pattern must outlive the Search. Declared first, the handle is closed after
    // the matcher is gone.
    TextHandle text;
    std::unique_ptr<icu::RegexMatcher> matcher;

    Search(const icu::RegexPattern& pattern, std::string_view utf8) {
        UErrorCode status = U_ZERO_ERROR;
        text.reset(utext_openUTF8(nullptr, utf8.data(), static_cast<int64_t>(utf8.size()), &status));
        check(status, "utext_openUTF8");
        matcher.reset(pattern.matcher(status));
        check(status, "RegexPattern::matcher");
        matcher->reset(text.get());
    }

    // Valid only after a successful find. Group 0 is then present, which RegexMatch::begin and end
    // rely on.
    RegexMatch current() const {
        UErrorCode status = U_ZERO_ERROR;
        RegexMatch match;
        const int32_t count = matcher->groupCount();
        match.groups.reserve(static_cast<std::size_t>(count) + 1);
        for (int32_t group = 0; group <= count; ++group) {
            const int64_t begin = matcher->start64(group, status);
            const int64_t end = matcher->end64(group, status);
            // ICU reports -1 for a group that took no part, as group 2 of "(a)|(b)" on "a". An
            // empty entry keeps the later groups at their own numbers.
            if (U_FAILURE(status) || begin < 0) {
                match.groups.emplace_back();
            } else {
                match.groups.push_back(RegexGroup{static_cast<std::size_t>(begin), static_cast<std::size_t>(end)});
            }
        }
        return match;
    }
};

void appendExpanded(std::string& out, std::string_view replacement, std::string_view text, const RegexMatch& match) {
    for (std::size_t index = 0; index < replacement.size(); ++index) {
        const char c = replacement[index];
        if (c == '\\' && index + 1 < replacement.size()) {
            out += replacement[++index];
        } else if (c == '$' && index + 1 < replacement.size() && replacement[index + 1] >= '0' &&
                   replacement[index + 1] <= '9') {
            // One digit is read, so "$12" is group 1 followed by a literal "2". A number beyond
            // the pattern's groups adds nothing, and a "$" without a digit or a final backslash is
            // copied as it stands.
            const auto group = static_cast<std::size_t>(replacement[++index] - '0');
            if (group < match.groups.size() && match.groups[group]) {
                const auto& span = *match.groups[group];
                out.append(text.substr(span.begin, span.end - span.begin));
            }
        } else {
            out += c;
        }
    }
}

}  // namespace

struct Regex::Compiled {
    std::unique_ptr<icu::RegexPattern> pattern;
};

Regex::Regex(std::string_view pattern, RegexCase letterCase) : m_compiled(std::make_unique<Compiled>()) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError where{};
    const auto source = icu::UnicodeString::fromUTF8(icu::StringPiece(pattern.data(), static_cast<int32_t>(pattern.size())));
    const uint32_t flags = letterCase == RegexCase::Insensitive ? UREGEX_CASE_INSENSITIVE : 0;
    m_compiled->pattern.reset(icu::RegexPattern::compile(source, flags, where, status));
    check(status, "RegexPattern::compile");
}

// Defined here because Compiled is incomplete in the header. A moved-from Regex holds no pattern
// and may only be assigned to or destroyed.
Regex::~Regex() = default;
Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;

std::optional<RegexMatch> Regex::search(std::string_view text, std::size_t from) const {
    // `from` equal to the size is allowed, since an empty match can still be found at the end.
    if (from > text.size()) return std::nullopt;
    Search search(*m_compiled->pattern, text);
    UErrorCode status = U_ZERO_ERROR;
    const bool found = search.matcher->find(static_cast<int64_t>(from), status);
    check(status, "RegexMatcher::find");
    if (!found) return std::nullopt;
    return search.current();
}

std::string Regex::replaceAll(std::string_view text, std::string_view replacement) const {
    Search search(*m_compiled->pattern, text);
    std::string out;
    std::size_t copied = 0;
    bool isReplaced = false;
    UErrorCode status = U_ZERO_ERROR;
    while (search.matcher->find(status)) {
        isReplaced = true;
        const auto match = search.current();
        // With "\d+" and "<$0>" on "b1c22", the first hit (1 to 2) adds "b<1>" and the second (3
        // to 5) adds "c<22>".
        out.append(text.substr(copied, match.begin() - copied));
        appendExpanded(out, replacement, text, match);
        copied = match.end();
    }
    // find also returns false on failure, so without this check a broken-off search would pass for
    // a finished one.
    check(status, "RegexMatcher::find");
    if (!isReplaced) return std::string(text);
    out.append(text.substr(copied));
    return out;
}

}  // namespace quarrix::text
