// RTF as styled text, read by our own reader: groups and the destinations to skip, the font
// table, character formatting, paragraphs, lists (list tables and the older \pn form), tables
// cell by cell, HYPERLINK fields, and text in the document's code page or as \u characters.
#pragma once

#include "convert/documents/markdown/styled_text.h"

#include <stdexcept>
#include <string>
#include <string_view>

namespace quarrix::MarkdownOps {

class RtfFailure : public std::runtime_error {
public:
    enum class Kind { Malformed, NestedTooDeeply };
    explicit RtfFailure(const std::string& detail, Kind kind = Kind::Malformed) : std::runtime_error(detail), m_kind(kind) {}
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

// Groups nested deeper than this make the document unreadable.
inline constexpr std::size_t maxRtfGroupDepth = 512;

// Throws RtfFailure for bytes that do not open as RTF or nest too deeply, StyledTextTooLarge when
// the text would pass what a document may hold. A document cut short keeps what was read up to
// its end.
StyledText rtfText(std::string_view bytes);

}  // namespace quarrix::MarkdownOps
