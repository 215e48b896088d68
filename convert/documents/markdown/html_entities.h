// Character references of HTML text: the twenty named entities a document converter meets most
// (matched in any letter case, "nbsp" read as a plain space), then every other name HTML defines
// (matched exactly), and decimal and hexadecimal references. A reference that names nothing, or a
// number that is no Unicode scalar value, stays in the text as written.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quarrix::MarkdownOps {

// The text a named entity stands for ("amp" → "&"); the name is matched in any letter case.
std::optional<std::string_view> namedEntity(std::string_view name);

// The text of one of HTML's named character references ("eacute" → "é"), names matched exactly.
std::optional<std::string_view> htmlNamedReference(std::string_view name);

// `text` with every "&name;", "&#digits;" and "&#xhex;" reference replaced, in one pass (so
// "&amp;amp;" becomes "&amp;").
std::string decodeEntities(std::string_view text);

}  // namespace quarrix::MarkdownOps
