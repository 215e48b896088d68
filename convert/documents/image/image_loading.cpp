/*
 * Reads picture files through the image layer and reports its failures as ToolError, with the
 * refused size when a picture is too large and with the file name otherwise. It also tells which
 * formats can be written, by asking the encoder about each format's codec, and words picture sizes
 * for messages.
 */
#include <algorithm>
#include <cmath>
#include <mutex>

#include "catalog/tool_error.h"
#include "convert/documents/image/image_ops.h"
#include "convert/documents/image/private/image_formats.h"
#include "platform/image/image_decoder.h"
#include "platform/image/image_failure.h"

namespace quarrix::ImageOps {

namespace {

// A failure to read `file`: too large with the refused size, else unreadable.
[[noreturn]] void throwLoadError(const image::ImageFailure& failure, const std::filesystem::path& file) {
    if (failure.kind() == image::ImageFailure::Kind::TooLarge)
        throw ToolError::tooLarge(sizeText(static_cast<double>(failure.width()), static_cast<double>(failure.height())));
    throw ToolError::unreadable(file.filename().string());
}

}  // namespace

LoadedImage load(const std::filesystem::path& file, std::int64_t pixelLimit) {
    try {
        image::Decoded decoded = image::decode(file, pixelLimit);
        return LoadedImage{std::move(decoded.bitmap), std::move(decoded.metadata)};
    } catch (const image::ImageFailure& failure) {
        // throwLoadError does not return, so no value is needed after the catch; pageCount and
        // loadPage rely on the same.
        throwLoadError(failure, file);
    }
}

int pageCount(const std::filesystem::path& file) {
    try {
        return image::pageCount(file);
    } catch (const image::ImageFailure& failure) {
        throwLoadError(failure, file);
    }
}

image::Bitmap loadPage(const std::filesystem::path& file, int page, std::int64_t pixelLimit) {
    try {
        return image::decodePage(file, page, pixelLimit);
    } catch (const image::ImageFailure& failure) {
        throwLoadError(failure, file);
    }
}

// The check answers with a bool, so a false is turned into the error here without going through
// throwLoadError.
void verifyDecodes(const std::filesystem::path& file) {
    if (!image::decodesCompletely(file)) throw ToolError::unreadable(file.filename().string());
}

bool hasAlpha(const image::Bitmap& image) { return image.hasAlpha(); }

// The probe must be installed before writableImageFormats() is read. With call_once, threads that
// arrive together wait until one of them has installed it.
const std::vector<ImageFormat>& writableFormats() {
    static std::once_flag once;
    std::call_once(once, [] {
        setImageFormatWriterProbe([](ImageFormat format) { return image::canEncode(codecFor(format)); });
    });
    return writableImageFormats();
}

// Asks the encoder directly, so it does not depend on the probe that writableFormats installs.
bool isWritable(ImageFormat format) { return image::canEncode(codecFor(format)); }

std::string sizeText(double width, double height) {
    const auto side = [](double value) {
        // resize sends sizes here that may not be finite, and those cannot be converted to an
        // integer. NaN and minus infinity show as 0, plus infinity is brought down to the cap, and
        // 3000.9 shows as 3000.
        if (std::isnan(value) || value == -INFINITY) return std::string("0");
        return std::to_string(static_cast<long long>(std::min(value, 1'000'000'000.0)));
    };
    return side(width) + " × " + side(height) + " pixels";
}

}  // namespace quarrix::ImageOps
