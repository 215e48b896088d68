// Tracing pictures into SVG, and exporting SVG drawings as PNG or PDF.
#include "engine/tool_branches.h"

#include "convert/documents/image/image_ops.h"
#include "convert/documents/svg/svg_export.h"
#include "convert/documents/vector/vector_ops.h"
#include "convert/job/staging.h"
#include "engine/processor.h"

namespace quarrix {

namespace {

ItemResult vectorize(const FileJob& job) {
    const auto loaded = ImageOps::load(job.source);
    const auto background =
        job.options.vectorDropBackground ? VectorOps::Background::DropUniform : VectorOps::Background::Keep;
    const std::string document = VectorOps::trace(loaded.image, job.options.vectorColors, job.options.vectorDetail,
                                                  background, job.control, job.progress);
    // Reserved only once there is something to write: an empty picture leaves no name taken.
    const auto output = job.planner.reserveFile(job.outputFolder, job.baseName, "svg");
    Staging::writeBytes(output, document);
    return job.done({output});
}

ItemResult exportSVG(const FileJob& job) {
    const SVGExportFormat format = job.options.svgFormat;
    // Named after the scale really used: a scale of 12 renders at 8×, so the file says @8x.
    const int scale = MediaOps::clampedSVGScale(job.options.svgScale);
    std::string base = job.baseName;
    if (format == SVGExportFormat::Png && scale > 1) base += "@" + std::to_string(scale) + "x";
    const auto output = job.planner.reserveFile(job.outputFolder, base, rawValue(format));
    const bool isFinished = Staging::write(output, [&](const std::filesystem::path& staged) {
        return MediaOps::exportSVG(job.source, staged, format, scale, job.control, job.progress,
                                   Processor::threadsPerFile(job.tool));
    });
    return isFinished ? job.done({output}) : job.stoppedPartway();
}

}  // namespace

ItemResult runVectorTool(const FileJob& job) {
    switch (job.tool) {
    case Tool::Vectorize: return vectorize(job);
    case Tool::ExportSVG: return exportSVG(job);
    default: toolNotAvailable();
    }
}

}  // namespace quarrix
