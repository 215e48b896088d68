#include "window/thumbnail_loader.h"

#include "catalog/file_kind.h"
#include "platform/image/bitmap.h"
#include "platform/image/image_decoder.h"
#include "platform/image/pixel_operations.h"
#include "platform/media/media_asset.h"
#include "platform/media/video_reader.h"
#include "platform/pdf/pdf_bitmap.h"
#include "platform/pdf/pdf_document.h"
#include "platform/svg/svg_document.h"

#include <QImageReader>
#include <QTransform>

#include <chrono>
#include <cmath>
#include <cstdint>

namespace quarrix {

namespace {

// A preview never needs more than this many source pixels (a 200 MP panorama is refused).
constexpr std::int64_t maxSourcePixels = std::int64_t{1} << 28;
constexpr double videoFrameTime = 0.5;

// The longest side brought to pixelSize, the proportions kept; never enlarged.
QSize fitted(double width, double height, int pixelSize) {
    if (width <= 0 || height <= 0) return {};
    const double scale = std::min(1.0, pixelSize / std::max(width, height));
    return QSize(std::max(1, int(std::lround(width * scale))), std::max(1, int(std::lround(height * scale))));
}

QImage fromRgba(int width, int height, const std::vector<std::uint8_t>& pixels) {
    if (width < 1 || height < 1 || pixels.size() < std::size_t(width) * std::size_t(height) * 4) return {};
    return QImage(pixels.data(), width, height, width * 4, QImage::Format_RGBA8888).copy();
}

// Upright, through the image engine: JPEG and WebP shrink while they decode, HEIC is read too.
QImage imagePreview(const std::filesystem::path& file, int pixelSize) {
    const image::Bitmap decoded = image::decode(file, maxSourcePixels).bitmap;
    const QSize size = fitted(decoded.width(), decoded.height(), pixelSize);
    if (size.isEmpty()) return {};
    const image::Bitmap small = image::resized(decoded, size.width(), size.height());
    return fromRgba(small.width(), small.height(), small.rgba());
}

// As stored, first frame: GIFs carry no orientation.
QImage gifPreview(const std::filesystem::path& file, int pixelSize) {
    QImageReader reader(QString::fromStdString(file.string()));
    reader.setAutoTransform(false);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) return {};
    reader.setScaledSize(fitted(size.width(), size.height(), pixelSize));
    return reader.read();
}

QImage pdfPreview(const std::filesystem::path& file, int pixelSize) {
    const pdf::Document document = pdf::Document::open(file);
    if (document.needsPassword() || document.pageCount() < 1) return {};
    const auto page = document.pageSize(0);
    const QSize size = fitted(page.width, page.height, pixelSize);
    if (size.isEmpty()) return {};
    const pdf::Bitmap rendered = document.render(0, size.width(), size.height());
    const auto samples = rendered.samples();
    if (samples.size() < std::size_t(rendered.width()) * std::size_t(rendered.height()) * 3) return {};
    return QImage(samples.data(), rendered.width(), rendered.height(), rendered.width() * 3, QImage::Format_RGB888).copy();
}

// Rendered straight at the size asked for, never at the drawing's own size: vectors stay sharp
// whether the drawing is tiny or huge. A preview is a few thousand pixels: a renderer that needs
// long or much memory for one is drawing something no icon can show, and the file keeps its icon.
QImage svgPreview(const std::filesystem::path& file, int pixelSize) {
    svg::RenderOptions options;
    options.stepTime = std::chrono::seconds(20);
    options.addressSpace = std::uint64_t{1} << 30;
    options.threads = 1;
    const svg::SvgDocument document = svg::SvgDocument::open(file, options);
    const auto drawing = document.size();
    if (drawing.width <= 0 || drawing.height <= 0) return {};
    const double scale = pixelSize / std::max(drawing.width, drawing.height);
    const int width = std::max(1, int(std::lround(drawing.width * scale)));
    const int height = std::max(1, int(std::lround(drawing.height * scale)));
    return fromRgba(width, height, document.rgba(width, height));
}

// The frame shown at half a second (or the last one of a shorter video), turned as the video
// is displayed.
QImage videoPreview(const std::filesystem::path& file, int pixelSize) {
    const MediaAsset asset = MediaAsset::open(file);
    const auto tracks = asset.tracks(TrackKind::Video);
    if (tracks.empty() || !tracks.front().canDecode) return {};
    const TrackInfo& track = tracks.front();
    const QSize size = fitted(track.video.width, track.video.height, pixelSize);
    if (size.isEmpty()) return {};
    VideoReader reader(asset, track.index, VideoReaderSettings{PixelFormat::Bgra, size.width(), size.height(), 1});
    QImage picture;
    while (const auto frame = reader.next()) {
        picture = QImage(frame->planes[0], frame->width, frame->height, frame->strides[0], QImage::Format_ARGB32).copy();
        if (frame->presentationTime >= videoFrameTime) break;
    }
    if (picture.isNull() || track.video.rotation == 0) return picture;
    return picture.transformed(QTransform().rotate(track.video.rotation));
}

}  // namespace

QImage makePreview(const std::filesystem::path& file, int pixelSize) {
    if (pixelSize < 1) return {};
    const auto kind = fileKind(file);
    if (!kind) return {};
    // Whatever the libraries throw, the file keeps its icon.
    try {
        switch (*kind) {
        case InputKind::Image: return imagePreview(file, pixelSize);
        case InputKind::Gif: return gifPreview(file, pixelSize);
        case InputKind::Pdf: return pdfPreview(file, pixelSize);
        case InputKind::Svg: return svgPreview(file, pixelSize);
        case InputKind::Video: return videoPreview(file, pixelSize);
        default: return {};
        }
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace quarrix
