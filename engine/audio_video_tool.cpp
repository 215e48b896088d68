// Audio to MP4: the picture is chosen here, before any name is reserved, so a missing or broken
// chosen picture costs nothing.
#include "engine/processor.h"
#include "engine/tool_branches.h"

#include "catalog/media_error.h"
#include "convert/media/audio_video/audio_to_video.h"

namespace quarrix {

namespace {

struct ChosenPicture {
    std::optional<image::Bitmap> picture;
    std::string note;
};

}  // namespace

ItemResult runAudioVideoTool(const FileJob& job) {
    ChosenPicture chosen;
    switch (job.options.audioVideoPicture) {
    case AudioVideoPicture::CoverArt:
        if ((chosen.picture = AudioOps::coverArt(job.source))) {
            chosen.note = "With its cover art";
        } else {
            chosen.picture = AudioOps::blackPicture();
            chosen.note = "No cover art, so the picture is black";
        }
        break;
    case AudioVideoPicture::ChosenImage: {
        // A picture never chosen was turned into a skip before this branch (skipForOptions).
        const std::filesystem::path path(job.options.audioVideoImagePath.value_or(""));
        const std::string name = path.filename().string();
        chosen.picture = AudioOps::image(path);
        if (!chosen.picture) throw MediaError::unreadable("picture “" + name + "”");
        chosen.note = "With “" + name + "”";
        break;
    }
    case AudioVideoPicture::None:
        chosen.note = "Sound only";
        break;
    }
    const auto output = job.planner.reserveFile(job.outputFolder, job.baseName, "mp4");
    if (!AudioOps::audioToVideo(job.source, output, chosen.picture, int(job.options.audioBitrate), job.control,
                                job.progress, Processor::threadsPerFile(job.tool)))
        return job.stoppedPartway();
    return job.done({output}, chosen.note + " · " + formatBytes(Processor::fileSize(output)));
}

}  // namespace quarrix
