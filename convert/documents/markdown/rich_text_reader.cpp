#include "convert/documents/markdown/rich_text_reader.h"

#include "catalog/tool_error.h"
#include "convert/documents/markdown/docx_reader.h"
#include "convert/documents/markdown/odt_reader.h"
#include "convert/documents/markdown/rtf_reader.h"
#include "convert/documents/markdown/word97_document.h"
#include "platform/fs/file_system.h"
#include "platform/fs/staging_folder.h"
#include "platform/xml/xml_tree.h"
#include "platform/zip/zip_archive.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>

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
                                            "word/_rels/document.xml.rels", "word/footnotes.xml", "word/endnotes.xml"};
    const auto entries = zip::readEntries(document, names, packageLimits);
    DocxParts parts{partData(entries, names[0]), partData(entries, names[1]), partData(entries, names[2]),
                    partData(entries, names[3]), partData(entries, names[4]), partData(entries, names[5])};
    if (parts.document.empty()) throw xml::XmlFailure("no main document part");
    return docxText(parts);
}

StyledText readOdt(const std::filesystem::path& document) {
    const auto entries = zip::readEntries(document, {"content.xml", "styles.xml"}, packageLimits);
    const std::string content = partData(entries, "content.xml");
    if (content.empty()) throw xml::XmlFailure("no content part");
    return odtText(content, partData(entries, "styles.xml"));
}

// RTF files hold their pictures as hexadecimal text, so a long report can be large; past this the
// file is refused rather than read into memory whole.
constexpr std::uintmax_t maxRtfBytes = 512ull << 20;

StyledText readRtf(const std::filesystem::path& file) {
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    if (error || size > maxRtfBytes) throw RtfFailure("unreadable or too large");
    std::ifstream stream(file, std::ios::binary);
    if (!stream) throw RtfFailure("cannot open");
    const std::string bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    if (stream.bad()) throw RtfFailure("cannot read");
    return rtfText(bytes);
}

// The first bytes of every Word 97 file: an OLE2 compound file.
constexpr std::string_view compoundFileSignature{"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8};

std::string firstBytes(const std::filesystem::path& file, std::size_t count) {
    std::ifstream stream(file, std::ios::binary);
    std::string bytes(count, '\0');
    stream.read(bytes.data(), static_cast<std::streamsize>(count));
    bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(stream.gcount(), 0)));
    return bytes;
}

// Word 97 goes through LibreOffice into DOCX: with the job's other Word 97 files when the file is
// one of a job's, else alone in a private folder that goes with the call. Files
// saved as .doc are often RTF or DOCX inside, read by their own readers; anything else is no Word
// file, and LibreOffice would take it for plain text and turn noise into a document.
StyledText readWord97(const std::filesystem::path& document, const JobControl* control, JobScope* scope) {
    const std::string head = firstBytes(document, compoundFileSignature.size());
    if (head.starts_with("{\\rtf")) return readRtf(document);
    if (head.starts_with("PK\x03\x04")) return readDocx(document);
    if (head != compoundFileSignature) throw Word97Failure("not a Word document");
    if (scope) {
        std::optional<StyledText> text;
        if (readWord97InJob(*scope, document, control, [&](const std::filesystem::path& docx) { text = readDocx(docx); }))
            return std::move(*text);
    }
    const fs::StagingFolder folder(std::filesystem::temp_directory_path());
    return readDocx(convertWord97ToDocx(document, folder.path(), control));
}

}  // namespace

bool isRichTextExtension(std::string_view extension) { 
    return extension == "docx" || extension == "odt" || extension == "rtf" || extension == "rtfd" || extension == "doc";
}

StyledText readRichText(const std::filesystem::path& document, std::string_view extension, const JobControl* control,
                        JobScope* scope) {
    const std::string name = document.filename().string();
    try {
        if (extension == "docx") return readDocx(document);
        if (extension == "odt") return readOdt(document);
        if (extension == "rtf") return readRtf(document);
        // A rich-text package is a folder with the text in TXT.rtf beside its pictures.
        if (extension == "rtfd") return readRtf(document / "TXT.rtf");
        if (extension == "doc") return readWord97(document, control, scope);
    } catch (const zip::ZipFailure&) {
        throw ToolError::unreadable(name);
    } catch (const xml::XmlFailure&) {
        throw ToolError::unreadable(name);
    } catch (const RtfFailure&) {
        throw ToolError::unreadable(name);
    } catch (const Word97Failure&) {
        throw ToolError::unreadable(name);
    } catch (const fs::FileSystemError&) {
        throw ToolError::unreadable(name);
    } catch (const std::bad_alloc&) {
        throw ToolError::unreadable(name);
    }
    throw ToolError::unreadable(name);
}

}  // namespace quarrix::MarkdownOps
