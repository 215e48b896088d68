// Link reference definitions ("[label]: target "title"", whose label and title may run over
// several lines of a paragraph), for Markdown read as plain text: the definitions are found and
// leave the text, and the inline reader looks up the labels of "[text][label]", "[label][]" and
// "[label]" here.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quarrix::MarkdownOps {

class ReferenceLinks {
public:
    // Whether a definition starts at `lines[index]`, where a paragraph could start; if so, it is
    // recorded (the first definition of a label wins) and the number of lines it takes is
    // returned. `lines` are without their quote markers; a blank line ends the paragraph, so a
    // definition never reads past one.
    std::size_t readDefinition(const std::vector<std::string_view>& lines, std::size_t index);

    // The target of a label as written in the definition (escapes and references undecoded),
    // or null when no definition has that label.
    const std::string* target(std::string_view label) const;

private:
    std::map<std::string, std::string> m_targets;  // by normalized label
};

// A label as definitions and links match it: case folded, inner white space collapsed.
std::string normalizedLabel(std::string_view label);

// The end of a link label opening at `open` ("[" in `text`): the offset of its "]", or npos when
// it holds an unescaped "[", is longer than labels may be, or never closes. Reads at most a
// label's length.
std::size_t linkLabelEnd(std::string_view text, std::size_t open);

}  // namespace quarrix::MarkdownOps
