// The image tools: convert, resize, compress, rotate, black and white, metadata removal. Each
// decodes the source once, reserves one output and writes it through staging, so an output
// appears complete or not at all and never replaces a file that turned up meanwhile.
#include <algorithm>
#include <limits>
#include <string>

#include "catalog/option_enums.h"
#include "convert/documents/image/image_ops.h"
#include "convert/job/staging.h"
#include "engine/image_notes.h"
#include "engine/tool_branches.h"

namespace quarrix {

namespace {

constexpr double resizeQuality = 0.92;
constexpr double turnQuality = 0.95;
constexpr double grayscaleQuality = 0.95;

int clampedToInt(std::int64_t value) {
    return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

// The format of the tools that keep the source's: its own when this machine encodes it, else PNG.
// Asked only once there is something to write: the first ask probes that format's encoder.
ImageFormat keptFormat(const std::optional<ImageFormat>& detected) {
    return detected && ImageOps::isWritable(*detected) ? *detected : ImageFormat::Png;
}

std::filesystem::path writeOutput(const FileJob& job, const image::Bitmap& picture, const std::string& base,
                                  ImageFormat format, std::optional<double> quality,
                                  const image::Metadata* metadata) {
    const auto output = job.planner.reserveFile(job.outputFolder, base, fileExtension(format));
    Staging::write(output, [&](const std::filesystem::path& staged) {
        ImageOps::write(picture, staged, format, quality, metadata);
        return true;
    });
    return output;
}

ItemResult convert(const FileJob& job, const std::optional<ImageFormat>& detected) {
    const ToolOptions& options = job.options;
    // The detected format, not the kept one: a file already in the chosen format stays as it is.
    if (detected == options.convertFormat) return job.skipped("Already " + std::string(title(options.convertFormat)));
    const auto loaded = ImageOps::load(job.source);
    return job.done({writeOutput(job, loaded.image, job.baseName, options.convertFormat, options.convertQuality,
                                 options.keepMetadata ? &loaded.metadata : nullptr)},
                    leftOutNote(loaded.image, options.convertFormat));
}

ItemResult resize(const FileJob& job, const std::optional<ImageFormat>& detected) {
    const ToolOptions& options = job.options;
    const auto loaded = ImageOps::load(job.source);
    const auto size = ImageOps::targetSize(
        loaded.image, options.resizeMode, clampedToInt(options.resizePixels), clampedToInt(options.resizePercent),
        options.resizeAllowEnlarge ? ImageOps::Enlargement::Allowed : ImageOps::Enlargement::Forbidden);
    if (!size) return job.skipped("Already the requested size or smaller");
    const auto resized = ImageOps::resize(loaded.image, *size);
    const std::string base =
        job.baseName + "-" + std::to_string(resized.width()) + "x" + std::to_string(resized.height());
    const ImageFormat format = keptFormat(detected);
    return job.done({writeOutput(job, resized, base, format, resizeQuality, &loaded.metadata)},
                    leftOutNote(resized, format));
}

ItemResult compress(const FileJob& job) {
    const ToolOptions& options = job.options;
    const auto loaded = ImageOps::load(job.source);
    image::Bitmap picture = loaded.image;
    if (options.compressLimitSize) {
        // A smaller picture keeps its size and is only encoded again.
        const auto size = ImageOps::targetSize(picture, ResizeMode::LongestSide, clampedToInt(options.compressMaxSide),
                                               100, ImageOps::Enlargement::Forbidden);
        if (size) picture = ImageOps::resize(picture, *size);
    }
    // The default format has no alpha: a logo on transparency would come out a white square
    // with a tick and no word of why.
    std::optional<std::string> note = joinedNotes(leftOutNote(picture, options.compressFormat),
                                                  filledTransparencyNote(picture, options.compressFormat));
    return job.done({writeOutput(job, picture, job.baseName + "-compressed", options.compressFormat,
                                 options.compressQuality, &loaded.metadata)},
                    std::move(note));
}

ItemResult rotate(const FileJob& job, ImageFormat kept) {
    const TransformAction action = job.options.transform;
    const auto loaded = ImageOps::load(job.source);
    const auto turned = ImageOps::transform(loaded.image, action);
    const bool isFlip = action == TransformAction::FlipHorizontal || action == TransformAction::FlipVertical;
    return job.done({writeOutput(job, turned, job.baseName + (isFlip ? "-flipped" : "-rotated"), kept, turnQuality,
                                 &loaded.metadata)},
                    leftOutNote(turned, kept));
}

ItemResult grayscale(const FileJob& job, ImageFormat kept) {
    const auto loaded = ImageOps::load(job.source);
    const auto grey = ImageOps::grayscale(loaded.image);
    return job.done({writeOutput(job, grey, job.baseName + "-bw", kept, grayscaleQuality, &loaded.metadata)},
                    leftOutNote(grey, kept));
}

ItemResult stripMetadata(const FileJob& job) {
    // The source's own extension, letter case and all: IMG.JPG gives IMG-clean.JPG.
    std::string extension = job.source.extension().string();
    extension = extension.size() > 1 ? extension.substr(1) : "png";
    const auto output = job.planner.reserveFile(job.outputFolder, job.baseName + "-clean", extension);
    Staging::write(output, [&](const std::filesystem::path& staged) {
        ImageOps::stripMetadata(job.source, staged);
        return true;
    });
    return job.done({output});
}

}  // namespace

ItemResult runImageTool(const FileJob& job) {
    const auto detected = imageFormatFromPath(job.source);
    switch (job.tool) {
    case Tool::Convert: return convert(job, detected);
    case Tool::Resize: return resize(job, detected);
    case Tool::Compress: return compress(job);
    case Tool::Rotate: return rotate(job, keptFormat(detected));
    case Tool::Grayscale: return grayscale(job, keptFormat(detected));
    case Tool::StripMetadata: return stripMetadata(job);
    default: toolNotAvailable();
    }
}

}  // namespace quarrix
