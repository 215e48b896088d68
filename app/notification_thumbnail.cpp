// The decoding half of the notification card: kept in a file of its own because it needs the
// image library, which the desktop loads only with its libraries module (app/desktop_libraries.h).
#include "app/notification_art.h"

#include "platform/image/image_decoder.h"
#include "platform/image/image_failure.h"
#include "platform/image/pixel_operations.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace quarrix::NotificationArt {

namespace {

// A preview larger than this is not a picture anyone means to preview.
constexpr std::int64_t previewPixelLimit = 400'000'000;

}  // namespace

QImage thumbnail(const std::filesystem::path& file) {
    try {
        const image::Bitmap decoded = image::decode(file, previewPixelLimit).bitmap;
        const double shrink = std::min(1.0, static_cast<double>(previewLimit) / std::max(decoded.width(), decoded.height()));
        const int width = std::max(1, static_cast<int>(std::lround(decoded.width() * shrink)));
        const int height = std::max(1, static_cast<int>(std::lround(decoded.height() * shrink)));
        const image::Bitmap small = shrink < 1 ? image::resized(decoded, width, height) : decoded;
        const std::vector<std::uint8_t> pixels = small.rgba();
        if (pixels.size() != static_cast<std::size_t>(small.width()) * small.height() * 4) return {};
        return QImage(pixels.data(), small.width(), small.height(), small.width() * 4, QImage::Format_RGBA8888).copy();
    } catch (const image::ImageFailure&) {
        return {};
    }
}

}  // namespace quarrix::NotificationArt
