// Video compression, MP4 conversion, GIFs and audio to video.
#include "engine/processor.h"
#include "engine/tool_branches.h"

#include "convert/media/video/video_ops.h"
#include "platform/fs/file_system.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <thread>

namespace quarrix {

namespace {

// The job's result hangs on the size of the finished file: a copy that is not smaller than the
// source is thrown away and the file is reported as skipped.
ItemResult compressVideo(const FileJob& job) {
    const auto output =
        job.planner.reserveFile(job.outputFolder, job.baseName + "-compressed", VideoOps::outputExtension(job.source));
    // False is the engine's sign that the job was stopped, not that it failed; failures arrive as
    // exceptions and pass through to processOne.
    if (!VideoOps::compress(job.source, output, job.options, job.control, job.progress, Processor::threadsPerFile(job.tool)))
        return job.stoppedPartway();
    // The output may have moved to another free name while it was written, so the size is read at
    // the final path, not at the reserved one.
    const int64_t size = Processor::fileSize(job.planner.finalPath(output));
    if (size >= job.bytesIn) {
        job.planner.discard(output);
        return job.skipped("Already as small as it gets at these settings");
    }
    // The cast drops the fraction: 1000 bytes down to 334 is 66.6, shown as "66% smaller", and
    // 1000 down to 995 reads "0% smaller".
    const double saving = (1.0 - double(size) / double(std::max<int64_t>(job.bytesIn, 1))) * 100.0;
    return job.done({output}, formatBytes(job.bytesIn) + " → " + formatBytes(size) + " · " +
                                  std::to_string(static_cast<int64_t>(saving)) + "% smaller");
}

constexpr const char* subtitlesLeftOut = "subtitles left out";

// A file whose subtitles were left out lost something, so it is never "no quality lost".
std::string mp4Message(const VideoOps::Outcome& outcome) {
    const std::string leftOut = outcome.leftSubtitlesOut ? " · " + std::string(subtitlesLeftOut) : "";
    // The first match wins, so a re-encoded video is reported as that alone, even when its sound
    // was converted too.
    if (!outcome.copiedVideo) return "Re-encoded as " + std::string(title(outcome.codec)) + leftOut;
    if (!outcome.copiedAudio) return "Video copied · sound converted to AAC" + leftOut;
    if (outcome.leftSubtitlesOut) return "Copied into MP4" + leftOut;
    return "Copied into MP4 · no quality lost";
}

// The skip comes before a name is reserved, so a file that is already MP4 takes no name in the
// output folder. The extension is compared first, which means only files named .mp4, in either
// case, are opened for the check.
ItemResult videoToMP4(const FileJob& job) {
    // A damaged or mislabelled file named .mp4 goes on to the conversion, which says what is wrong.
    if (lowercaseExtension(job.source) == "mp4" && VideoOps::isReadableMP4(job.source))
        return job.skipped("Already an MP4");
    const auto output = job.planner.reserveFile(job.outputFolder, job.baseName, "mp4");
    const auto outcome =
        VideoOps::convertToMP4(job.source, output, job.options, job.control, job.progress, Processor::threadsPerFile(job.tool));
    if (!outcome.finished) return job.stoppedPartway();
    return job.done({output}, mp4Message(outcome));
}

}  // namespace

ItemResult runVideoTool(const FileJob& job) {
    switch (job.tool) {
    case Tool::CompressVideo: return compressVideo(job);
    case Tool::VideoToMP4: return videoToMP4(job);
    default: toolNotAvailable();
    }
}

}  // namespace quarrix
