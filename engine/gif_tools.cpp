// Video to GIF and GIF to video.
#include "engine/processor.h"
#include "engine/tool_branches.h"

#include "convert/media/gif/media_ops.h"

namespace quarrix {

// Both directions follow one shape: reserve a name, let the engine write to it, and turn a false
// return into the stopped result rather than a done one.
ItemResult runGifTool(const FileJob& job) {
    const int threads = Processor::threadsPerFile(job.tool);
    if (job.tool == Tool::VideoToGIF) {
        const auto output = job.planner.reserveFile(job.outputFolder, job.baseName, "gif");
        if (!MediaOps::videoToGIF(job.source, output, job.options.gifFPS, job.options.gifWidth, job.control,
                                  job.progress, threads))
            return job.stoppedPartway();
        return job.done({output});
    }
    // Reached for every tool but VideoToGIF, so another tool routed here would be run as GIF to
    // video.
    const auto output = job.planner.reserveFile(job.outputFolder, job.baseName, "mp4");
    if (!MediaOps::gifToVideo(job.source, output, job.control, job.progress, threads)) return job.stoppedPartway();
    return job.done({output});
}

}  // namespace quarrix
