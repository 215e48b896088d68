// The plain path of the sound conversion: a WAV or FLAC source to MP3 or FLAC over libsndfile,
// libFLAC and LAME, without FFmpeg, for the files where that gives exactly what AudioOps::convert
// gives (the same samples, shape, bit depth, tags, skip rule and errors). Every other file, and
// every other output format, is the full engine's; source() tells which.
#pragma once

#include "catalog/option_enums.h"
#include "convert/job/job_control.h"
#include "convert/media/audio_tags.h"
#include "platform/sound/sound_file.h"

#include <filesystem>
#include <memory>
#include <optional>

namespace quarrix {

class SoundFileReader;

namespace SoundOps {

struct Source {
    Source();
    Source(Source&&) noexcept;
    ~Source();

    std::filesystem::path file;
    SoundFileFacts facts;
    AudioTags tags;
    int bitDepth = 16;
    std::unique_ptr<SoundFileReader> reader;
};

// The source, opened for reading, when the plain path converts `file` to `format` exactly as the
// full engine would; nothing when the file is the full engine's. Never throws.
std::optional<Source> source(const std::filesystem::path& file, AudioFormat format);

// Whether the source already is sound in `format`'s own container (the full engine's
// AudioOps::isReadableAs for the files this path takes).
bool isIn(const Source& source, AudioFormat format);

// Converts the source into `destination` (which must not exist; written through staging), as
// AudioOps::convert does. Returns false when the job was stopped, leaving nothing behind. Throws
// MediaError, and file-system errors while writing.
bool convert(Source& source, const std::filesystem::path& destination, AudioFormat format, int bitrate,
             const JobControl* control, const ProgressCallback& progress);

}  // namespace SoundOps

}  // namespace quarrix
