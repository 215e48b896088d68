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

// A document over what can be converted safely, with the bytes of text it unpacks to.
struct TooMuchText {
    std::uint64_t bytes = 0;
};

// Sizes as the refusal names them: in megabytes, rounded up so that a refused size never reads 0.
std::uint64_t megabytes(std::uint64_t bytes) { return (bytes + 999'999) / 1'000'000; }

// Only the XML parts are inflated. The parts read whole (styles, numbering, notes) may not pass
// this together; the body (word/document.xml, content.xml) is streamed, so it may be larger, up
// to the second limit, and what its text takes once read is bounded by StyledTextBudget. A real
// document's text stays far below, while a small archive that inflates to gigabytes fails before
// anything is inflated.
constexpr zip::ReadLimits packageLimits{10'000, 64ull << 20};
constexpr std::uint64_t maxStreamedBytes = 1ull << 30;

// The parts of `names` that the archive holds, read whole, within the limit for such parts.
std::vector<std::string> smallParts(const zip::ArchiveReader& archive, const std::vector<std::string>& names) {
    std::uint64_t total = 0;
    for (const auto& name : names) total += archive.fileSize(name).value_or(0);
    if (total > packageLimits.maxTotalBytes) throw TooMuchText{total};
    std::vector<std::string> parts;
    for (const auto& name : names) parts.push_back(archive.read(name));
    return parts;
}

StyledText readDocx(const std::filesystem::path& document) {
    constexpr std::string_view body = "word/document.xml";
    const zip::ArchiveReader archive(document, packageLimits.maxEntries);
    const auto bodySize = archive.fileSize(body);
    if (!bodySize || *bodySize == 0) throw xml::XmlFailure("no main document part");
    if (*bodySize > maxStreamedBytes) throw TooMuchText{*bodySize};
    auto parts = smallParts(archive, {"word/styles.xml", "word/numbering.xml", "word/_rels/document.xml.rels",
                                      "word/footnotes.xml", "word/endnotes.xml"});
    const DocxParts docx{{}, std::move(parts[0]), std::move(parts[1]), std::move(parts[2]), std::move(parts[3]),
                         std::move(parts[4])};
    try {
        return docxText(docx, [&](const auto& sink) { archive.stream(body, sink); });
    } catch (const StyledTextTooLarge&) {
        throw TooMuchText{*bodySize};
    }
}

StyledText readOdt(const std::filesystem::path& document) {
    constexpr std::string_view content = "content.xml";
    const zip::ArchiveReader archive(document, packageLimits.maxEntries);
    const auto contentSize = archive.fileSize(content);
    if (!contentSize || *contentSize == 0) throw xml::XmlFailure("no content part");
    if (*contentSize > maxStreamedBytes) throw TooMuchText{*contentSize};
    const auto parts = smallParts(archive, {"styles.xml"});
    try {
        return odtText([&](const auto& sink) { archive.stream(content, sink); }, parts[0]);
    } catch (const StyledTextTooLarge&) {
        throw TooMuchText{*contentSize};
    }
}

// RTF files hold their pictures as hexadecimal text, so a long report can be large; past this the
// file is refused rather than read into memory whole.
constexpr std::uintmax_t maxRtfBytes = 512ull << 20;

StyledText readRtf(const std::filesystem::path& file) {
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    if (error) throw RtfFailure("unreadable");
    if (size > maxRtfBytes) throw TooMuchText{size};
    std::ifstream stream(file, std::ios::binary);
    if (!stream) throw RtfFailure("cannot open");
    const std::string bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    if (stream.bad()) throw RtfFailure("cannot read");
    try {
        return rtfText(bytes);
    } catch (const StyledTextTooLarge&) {
        throw TooMuchText{size};
    }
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
    const fs::StagingFolder folder(fs::temporaryFolder());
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
    } catch (const TooMuchText& tooMuch) {
        throw ToolError::tooLargeToConvert(name, megabytes(tooMuch.bytes));
    } catch (const zip::ZipFailure& failure) {
        if (failure.kind() == zip::ZipFailure::Kind::TooLarge)
            throw ToolError::tooLargeToConvert(name, megabytes(failure.amount()));
        if (failure.kind() == zip::ZipFailure::Kind::TooManyEntries) throw ToolError::tooManyParts(name, failure.amount());
        throw ToolError::unreadable(name);
    } catch (const xml::XmlFailure& failure) {
        if (failure.kind() == xml::XmlFailure::Kind::NestedTooDeeply) throw ToolError::nestedTooDeeply(name);
        throw ToolError::unreadable(name);
    } catch (const RtfFailure& failure) {
        if (failure.kind() == RtfFailure::Kind::NestedTooDeeply) throw ToolError::nestedTooDeeply(name);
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
