#include "catalog/file_kind.h"

#include "platform/file_types/file_types.h"

namespace quarrix {
namespace {

std::string lowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

}  // namespace

const std::set<std::string>& documentExtensions() {
    static const std::set<std::string> extensions = {"md",  "markdown", "txt",  "text", "rtf", "rtfd",
                                                     "doc", "docx",     "odt",  "html", "htm"};
    return extensions;
}

namespace {

std::optional<InputKind> kindForExtension(const std::string& extension) {
    if (extension == "json" || extension == "lottie") return InputKind::Lottie;
    if (documentExtensions().contains(extension)) return InputKind::Document;

    const auto mimeType = file_types::mimeTypeForExtension(extension);
    if (!mimeType) return std::nullopt;
    // PDF first, then the two image types that must not count as plain images.
    if (*mimeType == "application/pdf") return InputKind::Pdf;
    if (*mimeType == "image/svg+xml") return InputKind::Svg;
    if (*mimeType == "image/gif") return InputKind::Gif;
    if (startsWith(*mimeType, "image/")) return InputKind::Image;
    if (startsWith(*mimeType, "audio/")) return InputKind::Audio;
    if (startsWith(*mimeType, "video/")) return InputKind::Video;
    return std::nullopt;
}

// The extension as std::filesystem names it ("a.tar.GZ" → "gz"; none for ".profile" or "name."),
// lower-cased, read off the path's text without splitting it into parts.
std::string lowercaseExtensionOf(const std::filesystem::path& file) {
    std::string_view name = file.native();
    if (const std::size_t slash = name.rfind('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
    if (name == "." || name == "..") return {};
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {};
    return lowerAscii(std::string(name.substr(dot + 1)));
}

}  // namespace

std::optional<InputKind> fileKind(const std::filesystem::path& file) {
    const std::string extension = lowercaseExtensionOf(file);
    if (extension.empty()) return std::nullopt;
    // A folder of thousands of files mostly repeats one extension: the answer for the last one
    // asked on this thread is kept.
    thread_local std::string lastExtension;
    thread_local std::optional<InputKind> lastKind;
    if (extension == lastExtension) return lastKind;
    lastKind = kindForExtension(extension);
    lastExtension = extension;
    return lastKind;
}

bool accepts(InputKind wanted, std::optional<InputKind> actual) {
    if (!actual) return false;
    switch (wanted) {
    case InputKind::Image:
        return *actual == InputKind::Image || *actual == InputKind::Gif;
    case InputKind::ImageOrPDF:
        return *actual == InputKind::Image || *actual == InputKind::Pdf || *actual == InputKind::Gif;
    case InputKind::DocumentOrPDF:
        return *actual == InputKind::Document || *actual == InputKind::Pdf;
    default:
        return *actual == wanted;
    }
}

}  // namespace quarrix
