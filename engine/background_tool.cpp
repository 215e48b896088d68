// Background removal: the subject of each picture cut out onto transparency (or onto white or
// black), optionally cropped to the subject, always written as PNG.
#include "engine/tool_branches.h"

#include "convert/documents/background/remove_background.h"
#include "convert/documents/image/image_ops.h"
#include "engine/image_notes.h"
#include "engine/processor.h"

#include <algorithm>
#include <thread>

namespace quarrix {

ItemResult runBackgroundTool(const FileJob& job) {
    // The model's threads share the cores with the other pictures of the job in flight: a lone
    // picture, or the last of a batch, gets them all.
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    const int threads = Processor::threadsPerFile(job.tool);
    ImageOps::setBackgroundRemovalWidth(std::max(1, cores / threads));

    // The model loads on one core for a second or more: it starts now, while the picture decodes.
    auto model = ImageOps::prepareBackgroundRemoval();
    const image::Bitmap picture = ImageOps::loadForCutOut(job.source);
    const auto framing =
        job.options.bgCropToSubject ? ImageOps::SubjectFraming::CropToSubject : ImageOps::SubjectFraming::FullFrame;
    auto cutOut = ImageOps::removeBackground(picture, framing, &model);
    if (const auto fill = color(job.options.bgFill)) cutOut = ImageOps::flatten(cutOut, *fill);

    // Reserved only once there is something to write: a picture without a subject leaves no name
    // taken behind it. Never carries the source's metadata.
    const auto output = job.planner.reserveFile(job.outputFolder, job.baseName + "-nobg", "png");
    // On one core, compressing the PNG of a 12-megapixel cut-out takes longer than the model's
    // pass on all of them: it gets the same cores.
    ImageOps::write(cutOut, output, ImageFormat::Png, std::nullopt, nullptr, threads);
    // The subject is cut out of the first frame or page alone.
    return job.done({output}, leftOutNote(picture, ImageFormat::Png));
}

}  // namespace quarrix
