// What Convert Audio's two paths (engine/sound_tool.cpp, engine/audio_tools.cpp) say alike: which
// sources are named as the chosen format, and the line of a converted file.
#pragma once

#include "engine/tool_branches.h"

#include <filesystem>
#include <string>

namespace quarrix {

// Whether the source's name says it is in `format` already ("aif" counts as AIFF). Only a file
// that really is readable sound in that format is left alone; anything else under its name goes
// on to the conversion, which says what is wrong with it.
inline bool isNamedAsFormat(const FileJob& job, AudioFormat format) {
    const std::string extension = lowercaseExtension(job.source);
    return extension == fileExtension(format) || (format == AudioFormat::Aiff && extension == "aif");
}

inline ItemResult convertedAudio(const FileJob& job, const std::filesystem::path& output, AudioFormat format,
                                 int bitrate) {
    if (!isLossy(format)) return job.done({output}, std::string(title(format)));
    return job.done({output}, std::string(title(format)) + " · " + std::to_string(bitrate) + " kbps");
}

}  // namespace quarrix
