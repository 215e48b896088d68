#include <algorithm>
#include <cctype>

#include "catalog/tool_error.h"
#include "convert/documents/image/image_ops.h"
#include "convert/documents/image/private/image_formats.h"
#include "platform/image/image_codec.h"
#include "platform/image/image_encoder.h"
#include "platform/image/image_failure.h"
#include "platform/image/image_metadata.h"

namespace quarrix::ImageOps {

namespace {

std::string upperExtension(const std::filesystem::path& file) {
    std::string extension = file.extension().string();
    if (!extension.empty()) extension.erase(0, 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return extension;
}

}  // namespace

void stripMetadata(const std::filesystem::path& source, const std::filesystem::path& destination) {
    const auto codec = image::sniffCodec(source);
    if (!codec) throw ToolError::unreadable(source.filename().string());
    switch (image::copyWithoutMetadata(source, destination)) {
    case image::CleanCopy::Written: return;
    // Reported as unreadable, never as a copy that is done.
    case image::CleanCopy::Damaged: throw ToolError::unreadable(source.filename().string());
    case image::CleanCopy::NotRewritable: break;  // the re-encode below decodes the picture anyway
    }

    // The format cannot be rewritten in place: encode the pixels again, with nothing else.
    const auto format = imageFormatFromPath(source);
    if (!format || !isWritable(*format))
        throw ToolError::unsupported("Can’t remove the details from " + upperExtension(source) +
                                     " files without converting them. Convert it to JPG or PNG first.");
    const LoadedImage loaded = load(source);
    write(loaded.image, destination, *format, 1.0, nullptr);
}

}  // namespace quarrix::ImageOps
