// Audio conversion and the sound of videos as MP3.
#include "engine/processor.h"
#include "engine/tool_branches.h"

#include "convert/media/audio_ops.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <thread>

namespace quarrix {

namespace {

std::string loweredExtension(const std::filesystem::path& file) {
    std::string extension = file.extension().string();
    if (!extension.empty()) extension.erase(0, 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return extension;
}

// The codec threads one file may use: the machine's cores shared among the files in flight.
int codecThreads(Tool tool) {
    const unsigned cores = std::max(std::thread::hardware_concurrency(), 1u);
    return std::max(1, int(cores) / std::max(Processor::width(tool), 1));
}

}  // namespace

ItemResult runAudioTool(const FileJob& job) {
    const bool isVideoToMP3 = job.tool == Tool::VideoToMP3;
    const AudioFormat format = isVideoToMP3 ? AudioFormat::Mp3 : job.options.audioFormat;
    const int bitrate = static_cast<int>(job.options.audioBitrate);
    if (!isVideoToMP3) {
        const std::string extension = loweredExtension(job.source);
        if (extension == fileExtension(format) || (format == AudioFormat::Aiff && extension == "aif"))
            return job.skipped("Already " + std::string(title(format)));
    }
    const auto output = job.planner.reserveFile(job.outputFolder, job.baseName, fileExtension(format));
    if (!AudioOps::convert(job.source, output, format, bitrate, job.control, job.progress, codecThreads(job.tool)))
        return job.stoppedPartway();
    const std::string kbps = " · " + std::to_string(bitrate) + " kbps";
    if (isVideoToMP3) return job.done({output}, "MP3" + kbps);
    return job.done({output}, isLossy(format) ? std::string(title(format)) + kbps : std::string(title(format)));
}

}  // namespace quarrix
