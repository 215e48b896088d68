// Link reference definitions ("[label]: target "title"") and the links that use them ("[text][label]",
// "[label][]", "[label]"), for Markdown read as plain text: the definitions are found and leave
// the text, and each reference link becomes "text (target)" like an inline link.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quarrix::MarkdownOps {

class ReferenceLinks {
public:
    // Whether a definition starts at `lines[index]`, where a paragraph could start; if so, it is
    // recorded (the first definition of a label wins) and the number of lines it takes is returned.
    std::size_t readDefinition(const std::vector<std::string_view>& lines, std::size_t index);

    bool isEmpty() const { return m_targets.empty(); }

    // `text` with each link to a known label written as its text and target; an image keeps only
    // its text.
    std::string rewrite(std::string_view text) const;

private:
    std::map<std::string, std::string> m_targets;  // by normalized label
};

// A label as definitions and links match it: case folded, inner white space collapsed.
std::string normalizedLabel(std::string_view label);

}  // namespace quarrix::MarkdownOps
