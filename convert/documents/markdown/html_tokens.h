// The tokens of an HTML text as the Markdown conversion reads it: comments (dropped), tags and
// the text runs between them, in one linear pass. Both readers of a page walk it through here —
// the table survey that runs ahead and the converter — so that they meet the same tags at the
// same offsets. Also the tag helpers both need: a tag's name and an attribute's value.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quarrix::MarkdownOps {

class HtmlVisitor {
public:
    virtual ~HtmlVisitor() = default;
    // `tag` is the text between "<" and ">"; `offset` is where its "<" stands in the page.
    virtual void onTag(std::string_view tag, std::size_t offset) = 0;
    virtual void onText(std::string_view text) = 0;
};

// Calls the visitor for each tag and text run, in order. A "<" that cannot open a tag ("a < b")
// is text; an unterminated comment ends the page.
void walkHtml(std::string_view html, HtmlVisitor& visitor);

// The lowercased name of a tag's text: after any leading "/", the letters and digits.
std::string tagName(std::string_view tag);

// The value of the attribute `name` (lowercase) in a tag's text, entities decoded: quoted or
// bare, the first match counts, letter case ignored.
std::optional<std::string> attribute(std::string_view name, std::string_view tag);

// Elements whose content is never page text: script, style, head, title, noscript, template, svg.
bool isSkippedElement(std::string_view name);

bool isHeading(std::string_view name);

}  // namespace quarrix::MarkdownOps
