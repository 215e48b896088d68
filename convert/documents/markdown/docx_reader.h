// Word documents (Office Open XML) as styled text: paragraphs and runs with their styles resolved
// through the style sheet's inheritance, heading levels, list levels and formats from the
// numbering definitions, tables cell by cell, hyperlinks through the relationships, and footnotes
// and endnotes where their marks stand.
#pragma once

#include "convert/documents/markdown/word_documents.h"

#include <functional>
#include <string>
#include <string_view>

namespace quarrix::MarkdownOps {

// The XML parts of a package that the text needs; all but the document may be empty.
struct DocxParts {
    std::string document;       // word/document.xml (unless it is streamed)
    std::string styles;         // word/styles.xml
    std::string numbering;      // word/numbering.xml
    std::string relationships;  // word/_rels/document.xml.rels
    std::string footnotes;      // word/footnotes.xml
    std::string endnotes;       // word/endnotes.xml
};

// Throws xml::XmlFailure for XML that does not parse or nests too deeply, StyledTextTooLarge when
// the text would pass what a document may hold.
StyledText docxText(const DocxParts& parts);
// The same with the document part read from `document` as it comes (`parts.document` is not
// read): only one paragraph or table of the body is held as XML at a time.
StyledText docxText(const DocxParts& parts, const PartSource& document);

}  // namespace quarrix::MarkdownOps
