// Convert Audio in the sound module: the plain path for the WAV and FLAC files it converts exactly
// as the full engine would, and the media module's full conversion for every other file, borrowed
// through the registry so FFmpeg is loaded only when a job has such a file.
#include "engine/audio_results.h"
#include "engine/tool_modules.h"

#include "convert/media/sound_ops.h"

namespace quarrix {

ItemResult runSoundTool(const FileJob& job) {
    const AudioFormat format = job.options.audioFormat;
    auto source = SoundOps::source(job.source, format);
    if (!source) return audioConverter()(job);
    if (isNamedAsFormat(job, format) && SoundOps::isIn(*source, format))
        return job.skipped("Already " + std::string(title(format)));
    const int bitrate = static_cast<int>(job.options.audioBitrate);
    const auto output = job.planner.reserveFile(job.outputFolder, job.baseName, fileExtension(format));
    if (!SoundOps::convert(*source, output, format, bitrate, job.control, job.progress)) return job.stoppedPartway();
    return convertedAudio(job, output, format, bitrate);
}

}  // namespace quarrix
