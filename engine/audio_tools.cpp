// The sound of videos as MP3, and the full Convert Audio over FFmpeg: the media module lends it
// to the sound module (engine/sound_tool.cpp) for the files the plain path leaves.
#include "engine/audio_results.h"
#include "engine/processor.h"
#include "engine/tool_branches.h"

#include "convert/media/audio_ops.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <thread>

namespace quarrix {

ItemResult runAudioTool(const FileJob& job) {
    const bool isVideoToMP3 = job.tool == Tool::VideoToMP3;
    const AudioFormat format = isVideoToMP3 ? AudioFormat::Mp3 : job.options.audioFormat;
    const int bitrate = static_cast<int>(job.options.audioBitrate);
    if (!isVideoToMP3) {
        if (isNamedAsFormat(job, format) && AudioOps::isReadableAs(job.source, format))
            return job.skipped("Already " + std::string(title(format)));
    }
    const auto output = job.planner.reserveFile(job.outputFolder, job.baseName, fileExtension(format));
    if (!AudioOps::convert(job.source, output, format, bitrate, job.control, job.progress, Processor::threadsPerFile(job.tool)))
        return job.stoppedPartway();
    if (isVideoToMP3) return job.done({output}, "MP3 · " + std::to_string(bitrate) + " kbps");
    return convertedAudio(job, output, format, bitrate);
}

}  // namespace quarrix
