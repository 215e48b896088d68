// OpenDocument text as styled text: paragraphs and headings with their styles resolved through
// parent styles, lists with their levels and number formats, tables cell by cell, and links.
#pragma once

#include "convert/documents/markdown/styled_text.h"

#include <string_view>

namespace quarrix::MarkdownOps {

// `content` is content.xml, `styles` styles.xml (may be empty). Throws xml::XmlFailure for XML
// that does not parse or nests too deeply.
StyledText odtText(std::string_view content, std::string_view styles);

}  // namespace quarrix::MarkdownOps
