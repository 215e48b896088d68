// Audio conversion and the sound of videos as MP3.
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
        const std::string extension = lowercaseExtension(job.source);
        // Only a file that really is readable sound in that format is left alone; anything else
        // under its name goes on to the conversion, which says what is wrong with it.
        const bool isNamedAsFormat =
            extension == fileExtension(format) || (format == AudioFormat::Aiff && extension == "aif");
        if (isNamedAsFormat && AudioOps::isReadableAs(job.source, format))
            return job.skipped("Already " + std::string(title(format)));
    }
    const auto output = job.planner.reserveFile(job.outputFolder, job.baseName, fileExtension(format));
    if (!AudioOps::convert(job.source, output, format, bitrate, job.control, job.progress, Processor::threadsPerFile(job.tool)))
        return job.stoppedPartway();
    const std::string kbps = " · " + std::to_string(bitrate) + " kbps";
    if (isVideoToMP3) return job.done({output}, "MP3" + kbps);
    return job.done({output}, isLossy(format) ? std::string(title(format)) + kbps : std::string(title(format)));
}

}  // namespace quarrix
