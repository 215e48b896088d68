// The editor's only way of putting a PDF on disk: a new copy, written in a staging folder beside
// its destination and moved into place whole, never over the opened file.
#include "editor/pdf_editor.h"

#include "catalog/tool_error.h"
#include "convert/job/output_planner.h"
#include "convert/job/staging.h"
#include "platform/pdf/pdf_document.h"

#include <string>
#include <cstdio>
#include <random>
#include <system_error>

namespace quarrix::editor {

namespace {

// Pictures of a copy made smaller for the screen: the staged file is read back (decrypted in
// memory only), reworked and written again with the very protection it was given.
void compressPictures(const std::filesystem::path& staged, const std::optional<pdf::Protection>& protection) {
    auto document = pdf::Document::open(staged);
    if (protection) document.authenticate(protection->userPassword);
    pdf::PictureRework policy;
    policy.targetDpi = 144;
    if (document.reworkPictures(policy, {}) == 0) return;
    pdf::SaveOptions options;
    options.encryption = protection ? pdf::Encryption::Keep : pdf::Encryption::None;
    const auto smaller = staged.parent_path() / ("smaller " + staged.filename().string());
    document.save(smaller, options);
    std::filesystem::rename(smaller, staged);
}

// An owner password no one knows: the copy's owner keeps what the opened file's owner forbade.
std::string unknownOwnerPassword() {
    std::random_device random;
    std::string password;
    for (int i = 0; i < 32; ++i) password += "0123456789abcdef"[random() % 16];
    return password;
}

// A white-out over content that cannot be cut exactly: nothing is saved rather than more than
// the user covered being removed. `detail` reads "page N: reason".
std::string uncutCoverMessage(const std::string& fileName, const std::string& detail) {
    const auto colon = detail.find(": ");
    const std::string where = colon == std::string::npos ? "" : " on " + detail.substr(0, colon);
    const std::string why = colon == std::string::npos ? detail : detail.substr(colon + 2);
    return "Couldn’t save “" + fileName + "”: what a white-out covers" + where + " can’t be removed exactly (" + why +
           "). Move the white-out, or turn off “Flatten edits into the pages” to keep it as a cover.";
}

// Why a copy holding a character no installed face has is not written: naming the character
// and its code, since it may not show in the alert's own font either.
std::string uncoveredMessage(const std::string& fileName, int character) {
    std::string glyph;
    const auto value = static_cast<unsigned>(character);
    if (value < 0x80) {
        glyph += char(value);
    } else if (value < 0x800) {
        glyph += char(0xC0 | (value >> 6));
        glyph += char(0x80 | (value & 0x3F));
    } else if (value < 0x10000) {
        glyph += char(0xE0 | (value >> 12));
        glyph += char(0x80 | ((value >> 6) & 0x3F));
        glyph += char(0x80 | (value & 0x3F));
    } else {
        glyph += char(0xF0 | (value >> 18));
        glyph += char(0x80 | ((value >> 12) & 0x3F));
        glyph += char(0x80 | ((value >> 6) & 0x3F));
        glyph += char(0x80 | (value & 0x3F));
    }
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", value);
    return "Couldn’t save “" + fileName + "”: no font on this computer has the character “" + glyph + "” (" + code +
           "). Change or remove it, then save again.";
}

}  // namespace

bool PdfEditor::isSameFile(const std::filesystem::path& first, const std::filesystem::path& second) {
    std::error_code error;
    const auto firstPath = std::filesystem::weakly_canonical(std::filesystem::absolute(first), error);
    const auto secondPath = std::filesystem::weakly_canonical(std::filesystem::absolute(second), error);
    if (!error && firstPath == secondPath) return true;
    // Hard links and other names of one file: the same device and inode.
    const bool same = std::filesystem::equivalent(first, second, error);
    return !error && same;
}

void PdfEditor::write(const std::optional<std::vector<PageRef>>& pages, const std::filesystem::path& destination) {
    const std::string fileName = destination.filename().string();
    if (isSameFile(destination, m_source)) throw ToolError::writeFailed(fileName);
    std::vector<pdf::CopyPage> copy;
    for (const PageRef& page : pages.value_or(m_document)) {
        pdf::CopyPage& entry = copy.emplace_back();
        entry.source = page->source.get();
        entry.index = page->sourceIndex;
        entry.rotation = page->rotation;
        for (const AnnotationRef& annotation : page->annotations) entry.marks.push_back(annotation->mark);
        // Only the fields the user changed get new values (and new appearances).
        for (const FieldWidgetRef& field : page->fields) {
            if (field->value == fileValue(field->widget)) continue;
            entry.fieldValues.push_back({field->widgetIndex, field->value.text, field->value.state != 0});
        }
    }
    pdf::CopyOptions options;
    options.flatten = m_flatten;
    options.protection = copyProtection();
    // Only a save of the whole document keeps its bookmarks; extracted pages and a copy without
    // the password are new documents without them, as the save options say.
    options.keepsBookmarks = !pages && (!m_password || m_keepPassword);
    options.document = m_sourceDocument.get();
    Staging::Folder folder(destination);
    const auto staged = folder.path() / destination.filename();
    try {
        pdf::MarkupSource::writeCopy(copy, options, staged);
        if (m_compress) compressPictures(staged, options.protection);
        // Replaces an earlier copy of this editor in place, in one step.
        std::filesystem::rename(staged, destination);
    } catch (const pdf::UncoveredText& uncovered) {
        throw ToolError::unsupported(uncoveredMessage(fileName, uncovered.character()));
    } catch (const pdf::PdfFailure& failure) {
        if (failure.kind() == pdf::PdfFailure::Kind::Unsupported) throw ToolError::unsupported(uncutCoverMessage(fileName, failure.what()));
        throw ToolError::writeFailed(fileName);
    } catch (const std::filesystem::filesystem_error&) {
        throw ToolError::writeFailed(fileName);
    }
}

std::optional<pdf::Protection> PdfEditor::copyProtection() const {
    const pdf::OpenedProtection opened = m_sourceDocument->protection();
    if (opened.cipher == pdf::Cipher::None) return std::nullopt;
    pdf::Protection protection{opened.cipher, opened.permissions, {}, {}};
    // Without “Keep the password” the copy opens without one. Its owner's restrictions stay unless
    // the password given was the owner's, who may lift them.
    if (m_password && !m_keepPassword) {
        if (opened.isOwner || (opened.permissions & pdf::everyPermission) == pdf::everyPermission) return std::nullopt;
        protection.ownerPassword = unknownOwnerPassword();
        return protection;
    }
    // The password that opened the file opens the copy (when it was the owner's, the user's own
    // cannot be had from it, so the owner's opens the copy too); an owner password not given
    // stays unknown.
    protection.userPassword = m_password.value_or("");
    protection.ownerPassword = opened.isOwner ? m_password.value_or("") : unknownOwnerPassword();
    return protection;
}

bool PdfEditor::save() {
    commitFormEditing();
    try {
        std::filesystem::path target;
        if (m_savedURL) {
            target = *m_savedURL;
        } else {
            OutputPlanner planner(m_options);
            const auto folder = planner.directory(m_source.parent_path());
            target = planner.reserveFile(folder, m_source.stem().string() + "-edited", "pdf");
        }
        write(std::nullopt, target);
        didSave(target);
        return true;
    } catch (const std::exception& error) {
        showError(error);
        return false;
    }
}

void PdfEditor::saveAs() {
    commitFormEditing();
    const std::string name = m_savedURL ? m_savedURL->filename().string() : defaultCopyName();
    const auto folder = m_savedURL ? m_savedURL->parent_path() : m_source.parent_path();
    const auto target = m_dialogs.saveAsTarget(name, folder, "Saves a copy with your changes. The original PDF isn’t changed.");
    if (target) saveCopy(*target);
}

void PdfEditor::saveCopy(const std::filesystem::path& destination) {
    if (isSameFile(destination, m_source)) {
        m_dialogs.alert("Choose a different name",
                        "Quarrix doesn’t save over the original PDF, so it’s always there if you need it. Pick "
                        "another name or folder.");
        return;
    }
    try {
        write(std::nullopt, destination);
        didSave(destination);
    } catch (const std::exception& error) {
        showError(error);
    }
}

void PdfEditor::didSave(const std::filesystem::path& written) {
    m_savedURL = written;
    std::error_code error;
    const auto size = std::filesystem::file_size(written, error);
    m_savedSize = error ? std::nullopt : std::optional<std::int64_t>(static_cast<std::int64_t>(size));
    setDirty(false);
}

void PdfEditor::showError(const std::exception& error) {
    m_dialogs.alert(error.what(), {});
}

}  // namespace quarrix::editor
