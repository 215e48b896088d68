#include "convert/documents/svg/svg_export.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "catalog/media_error.h"
#include "platform/svg/svg_document.h"
#include "platform/svg/svg_failure.h"

namespace quarrix::MediaOps {

namespace {

constexpr int smallestScale = 1;
constexpr int largestScale = 8;
constexpr const char* tooLargeReason = "the image would be too large";

MediaError tooLarge() { return MediaError::writeFailed(tooLargeReason); }

// A renderer that crashed or ran out of time or memory drawing the file reads as unreadable:
// the file, not the output, is what it could not take.
MediaError pngError(const svg::SvgFailure& failure) {
    switch (failure.kind()) {
    case svg::SvgFailure::Kind::Unreadable: return MediaError::unreadable("SVG");
    case svg::SvgFailure::Kind::TooLarge: return tooLarge();
    case svg::SvgFailure::Kind::WriteFailed: return MediaError::writeFailed(failure.detail());
    case svg::SvgFailure::Kind::EncodeFailed:
    case svg::SvgFailure::Kind::Stopped: break;
    }
    return MediaError::writeFailed("PNG");
}

// A page has no pixel limit, so whatever cairo refuses is a failure to write the PDF; a file
// that couldn't be written says why (a full disk, say).
MediaError pdfError(const svg::SvgFailure& failure) {
    if (failure.kind() == svg::SvgFailure::Kind::Unreadable) return MediaError::unreadable("SVG");
    if (failure.kind() == svg::SvgFailure::Kind::WriteFailed) return MediaError::writeFailed(failure.detail());
    return MediaError::writeFailed("PDF");
}

// None when the job was stopped while the drawing was read.
std::optional<svg::SvgDocument> opened(const std::filesystem::path& source, const svg::RenderOptions& options) {
    try {
        return svg::SvgDocument::open(source, options);
    } catch (const svg::SvgFailure& failure) {
        if (failure.kind() == svg::SvgFailure::Kind::Stopped) return std::nullopt;
        throw MediaError::unreadable("SVG");
    }
}

// Whole pixels for one side, or none when it rounds to nothing or past what a side can hold.
int pixelSide(double side) {
    const double rounded = std::round(side);
    if (!(rounded >= 1) || rounded > static_cast<double>(maxExportPixels)) throw tooLarge();
    return static_cast<int>(rounded);
}

bool exportPng(const svg::SvgDocument& document, const std::filesystem::path& destination, int scale,
               const JobControl* control, const ProgressCallback& progress) {
    const svg::DrawingSize size = document.size();
    const double width = size.width * scale;
    const double height = size.height * scale;
    // Tested before any memory is taken, then again after rounding.
    if (!(width * height <= static_cast<double>(maxExportPixels))) throw tooLarge();
    const int pixelWidth = pixelSide(width);
    const int pixelHeight = pixelSide(height);
    if (std::int64_t{pixelWidth} * pixelHeight > maxExportPixels) throw tooLarge();
    try {
        return document.writePng(destination, pixelWidth, pixelHeight, [&](double fraction) {
            if (progress) progress(fraction);
            waitWhilePaused(control);
            return !isStopped(control);
        });
    } catch (const svg::SvgFailure& failure) {
        throw pngError(failure);
    }
}

}  // namespace

int clampedSVGScale(std::int64_t scale) {
    return static_cast<int>(std::clamp<std::int64_t>(scale, smallestScale, largestScale));
}

bool exportSVG(const std::filesystem::path& source, const std::filesystem::path& destination, SVGExportFormat format,
               std::int64_t scale, const JobControl* control, const ProgressCallback& progress, int threads) {
    svg::RenderOptions options;
    options.threads = threads;
    // A stop ends the renderer at once, even in the middle of a long band or page.
    if (control) options.shouldStop = [control] { return isStopped(control); };
    const auto document = opened(source, options);
    if (!document) return false;
    if (format == SVGExportFormat::Png)
        return exportPng(*document, destination, clampedSVGScale(scale), control, progress);
    try {
        if (!document->writePdf(destination)) return false;
    } catch (const svg::SvgFailure& failure) {
        throw pdfError(failure);
    }
    if (progress) progress(1);
    return true;
}

}  // namespace quarrix::MediaOps
