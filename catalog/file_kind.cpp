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

std::optional<InputKind> fileKind(const std::filesystem::path& file) {
    std::string extension = file.extension().string();
    if (extension.size() < 2) return std::nullopt;
    extension = lowerAscii(extension.substr(1));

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
