// The pictures of a sound's video: its cover art, a chosen file, or black, and the frame size
// they are shown at.
#include "convert/media/audio_video/audio_to_video.h"

#include "convert/documents/image/image_ops.h"
#include "platform/fs/file_system.h"
#include "platform/fs/staging_folder.h"
#include "platform/media/media_asset.h"
#include "platform/media/media_failure.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace quarrix::AudioOps {

namespace {

constexpr int longestSide = 4096;

int evenSide(double side) { return std::max(int(std::lround(side)) & ~1, 16); }

// Decodes the picture now, at most longestSide on its long side, so a damaged file is found out
// here rather than while the video is being written.
std::optional<image::Bitmap> decodedPicture(const std::filesystem::path& file) {
    try {
        ImageOps::LoadedImage loaded = ImageOps::load(file);
        image::Bitmap picture = std::move(loaded.image);
        const int longSide = std::max(picture.width(), picture.height());
        if (longSide > longestSide) {
            const double scale = double(longestSide) / longSide;
            picture = ImageOps::resize(picture, {picture.width() * scale, picture.height() * scale});
        }
        return image::Bitmap::fromRgba(picture.width(), picture.height(), picture.rgba());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

FrameSize stillFrameSize(int width, int height) {
    const double longSide = std::max(width, height);
    const double shortSide = std::min(width, height);
    double scale = 1;
    if (shortSide <= 1) scale = std::min(1920 / std::max(longSide, 1.0), 720.0);
    else if (shortSide <= 720) scale = std::min(720 / shortSide, 1920 / longSide);
    else scale = std::min(1920 / longSide, 1.0);
    return {evenSide(width * scale), evenSide(height * scale)};
}

std::optional<image::Bitmap> coverArt(const std::filesystem::path& file) {
    try {
        const MediaAsset asset = MediaAsset::open(file);
        const auto& cover = asset.metadata().coverArt;
        if (!cover || cover->empty()) return std::nullopt;
        return image(*cover);
    } catch (const MediaFailure&) {
        return std::nullopt;
    }
}

std::optional<image::Bitmap> image(const std::filesystem::path& file) { return decodedPicture(file); }

std::optional<image::Bitmap> image(std::span<const uint8_t> bytes) {
    // The image engine reads files: the bytes go into a private folder for as long as it takes.
    try {
        const fs::StagingFolder folder(std::filesystem::temp_directory_path());
        const auto file = folder.path() / "picture";
        fs::writeFileNoReplace(file, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        return decodedPicture(file);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

const image::Bitmap& blackPicture() {
    static const image::Bitmap black = [] {
        std::vector<uint8_t> pixels(size_t(1280) * 720 * 4, 0);
        for (size_t alpha = 3; alpha < pixels.size(); alpha += 4) pixels[alpha] = 255;
        return image::Bitmap::fromRgba(1280, 720, pixels);
    }();
    return black;
}

}  // namespace quarrix::AudioOps
