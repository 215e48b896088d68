// A compiled regular expression with ICU's syntax (Unicode classes, "\s" = White_Space), matched
// directly over UTF-8 text. Offsets in results are UTF-8 byte offsets into the searched text.
// A compiled Regex is immutable and may be shared by threads; every search uses its own matcher.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarrix::text {

enum class RegexCase { Sensitive, Insensitive };

struct RegexGroup {
    std::size_t begin = 0;
    std::size_t end = 0;
};

struct RegexMatch {
    // Index 0 is the whole match; a group that took no part is absent.
    std::vector<std::optional<RegexGroup>> groups;
    std::size_t begin() const { return groups.front()->begin; }
    std::size_t end() const { return groups.front()->end; }
};

class Regex {
public:
    // Throws UnicodeError when the pattern does not compile.
    explicit Regex(std::string_view pattern, RegexCase letterCase = RegexCase::Sensitive);
    ~Regex();
    Regex(Regex&&) noexcept;
    Regex& operator=(Regex&&) noexcept;

    // The first match at or after `from`; "^" still anchors at the start of `text`.
    std::optional<RegexMatch> search(std::string_view text, std::size_t from = 0) const;
    bool contains(std::string_view text) const { return search(text).has_value(); }

    // Every non-overlapping match replaced by `replacement`, in which "$n" stands for group n (empty
    // when it took no part) and a backslash makes the next character literal.
    std::string replaceAll(std::string_view text, std::string_view replacement) const;

private:
    struct Compiled;
    std::unique_ptr<Compiled> m_compiled;
};

}  // namespace quarrix::text
