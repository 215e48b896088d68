// OpenDocument text as styled text: paragraphs and headings with their styles resolved through
// parent styles, lists with their levels and number formats, tables cell by cell, and links.
#pragma once

#include "convert/documents/markdown/word_documents.h"

#include <functional>
#include <string_view>

namespace quarrix::MarkdownOps {

// `content` is content.xml, `styles` styles.xml (may be empty). Throws xml::XmlFailure for XML
// that does not parse or nests too deeply, StyledTextTooLarge when the text would pass what a
// document may hold.
StyledText odtText(std::string_view content, std::string_view styles);
// The same with content.xml read from `content` as it comes: only one paragraph, list or table of
// the body is held as XML at a time.
StyledText odtText(const PartSource& content, std::string_view styles);

}  // namespace quarrix::MarkdownOps
