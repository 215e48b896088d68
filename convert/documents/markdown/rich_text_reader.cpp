#include "convert/documents/markdown/rich_text_reader.h"

#include "catalog/tool_error.h"
#include "convert/documents/markdown/docx_reader.h"
#include "convert/documents/markdown/odt_reader.h"
#include "platform/xml/xml_tree.h"
#include "platform/zip/zip_archive.h"

#include <algorithm>

namespace quarrix::MarkdownOps {

namespace {

// Only the XML parts are inflated, and together they may not pass this: a real document's text
// stays far below, while a small archive that inflates to gigabytes fails at once.
constexpr zip::ReadLimits packageLimits{10'000, 64ull << 20};

std::string partData(const std::vector<zip::Entry>& entries, std::string_view name) {
    const auto found = std::find_if(entries.begin(), entries.end(), [&](const zip::Entry& entry) { return entry.name == name; });
    return found == entries.end() ? std::string() : found->data;
}

StyledText readDocx(const std::filesystem::path& document) {
    const std::vector<std::string> names = {"word/document.xml", "word/styles.xml", "word/numbering.xml",
                                            "word/_rels/document.xml.rels"};
    const auto entries = zip::readEntries(document, names, packageLimits);
    DocxParts parts{partData(entries, names[0]), partData(entries, names[1]), partData(entries, names[2]),
                    partData(entries, names[3])};
    if (parts.document.empty()) throw xml::XmlFailure("no main document part");
    return docxText(parts);
}

StyledText readOdt(const std::filesystem::path& document) {
    const auto entries = zip::readEntries(document, {"content.xml", "styles.xml"}, packageLimits);
    const std::string content = partData(entries, "content.xml");
    if (content.empty()) throw xml::XmlFailure("no content part");
    return odtText(content, partData(entries, "styles.xml"));
}

}  // namespace

bool isRichTextExtension(std::string_view extension) { return extension == "docx" || extension == "odt"; }

StyledText readRichText(const std::filesystem::path& document, std::string_view extension) {
    const std::string name = document.filename().string();
    try {
        if (extension == "docx") return readDocx(document);
        if (extension == "odt") return readOdt(document);
    } catch (const zip::ZipFailure&) {
        throw ToolError::unreadable(name);
    } catch (const xml::XmlFailure&) {
        throw ToolError::unreadable(name);
    } catch (const std::bad_alloc&) {
        throw ToolError::unreadable(name);
    }
    throw ToolError::unreadable(name);
}

}  // namespace quarrix::MarkdownOps
