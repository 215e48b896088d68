#include "convert/media/sound_ops.h"

#include "catalog/media_error.h"
#include "catalog/tool_error.h"
#include "convert/job/staging.h"
#include "convert/media/private/sound_pump.h"
#include "platform/sound/flac_writer.h"
#include "platform/sound/sound_failure.h"
#include "platform/sound/sound_file_reader.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <optional>
#include <string>

namespace quarrix {

namespace {

using Path = std::filesystem::path;

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The names under which each container stores the song's texts, and the full engine's names
// for them.
constexpr std::array<std::pair<const char*, const char*>, 4> InfoNames = {
    {{"INAM", "title"}, {"IART", "artist"}, {"IPRD", "album"}, {"ICRD", "date"}}};
constexpr std::array<const char*, 5> VorbisNames = {"title", "artist", "album", "date", "year"};

// The full engine's name for a stored text that becomes a song tag; empty for any other.
std::string songName(SoundContainer container, const std::string& stored) {
    if (container == SoundContainer::Wav) {
        for (const auto& [info, name] : InfoNames)
            if (stored == info) return name;
        return {};
    }
    const std::string name = lowered(stored);
    return std::find(VorbisNames.begin(), VorbisNames.end(), name) != VorbisNames.end() ? name : std::string();
}

// The song's texts, read the way the full engine's reader reads them; nothing where it would make
// something else of them: a name given twice (it joins or replaces the values), an empty value
// (it drops or keeps it by container), a value with a NUL byte (it cuts it there), or a picture
// in a Vorbis comment.
std::optional<std::map<std::string, std::string>> songTexts(const SoundFileFacts& facts) {
    std::map<std::string, std::string> found;
    for (const auto& [stored, value] : facts.comments) {
        if (facts.container == SoundContainer::Flac && lowered(stored) == "metadata_block_picture") return std::nullopt;
        const std::string name = songName(facts.container, stored);
        if (name.empty()) continue;
        if (value.empty() || value.find('\0') != std::string::npos || !found.emplace(name, value).second)
            return std::nullopt;
    }
    return found;
}

// The song's tags as the full engine reads them from the same file; nothing when this path can't
// be sure of that.
std::optional<AudioTags> songTags(const SoundFileFacts& facts) {
    if (facts.hasOtherTags) return std::nullopt;
    auto texts = songTexts(facts);
    if (!texts) return std::nullopt;
    MediaMetadata metadata;
    metadata.tags = std::move(*texts);
    if (facts.firstPicture) {
        // The full engine passes over pictures of a kind it doesn't know and takes the next.
        const std::string& type = facts.firstPicture->mimeType;
        if ((type != "image/jpeg" && type != "image/png") || facts.firstPicture->data.empty()) return std::nullopt;
        metadata.coverArt = facts.firstPicture->data;
    }
    return AudioOps::tags(metadata);
}

// A FLAC that states its channel layout in a comment may have it moved or mixed by the full
// engine.
bool statesChannelLayout(const SoundFileFacts& facts) {
    return std::any_of(facts.comments.begin(), facts.comments.end(), [&](const auto& comment) {
        return facts.container == SoundContainer::Flac && lowered(comment.first) == "waveformatextensible_channel_mask";
    });
}

SoundLength lengthOf(const SoundOps::Source& source) {
    // The header's own length, the full engine's duration and claim for these files; a WAV cut
    // short is paced by what its bytes suggest and judged by what its header states.
    return {source.facts.estimatedSeconds, source.facts.claimedSeconds()};
}

// A failure of the FLAC writer as a person reads it: the system's reason is given only when it
// refused the file (a full disk, say), which then is named as the other tools name it.
[[noreturn]] void throwWriting(const SoundFailure& failure, const Path& staged, const char* otherwise) {
    if (failure.reason()) throw ToolError::writeFailed(staged.filename().string(), failure.reason());
    throw MediaError::writeFailed(otherwise);
}

bool writeFLAC(const Path& staged, SoundOps::Source& source, AudioOps::OutputShape shape, const JobControl* control,
               const ProgressCallback& progress) {
    std::optional<FlacWriter> writer;
    try {
        writer.emplace(staged, FlacSettings{shape.sampleRate, shape.channels, source.bitDepth});
    } catch (const SoundFailure& failure) {
        throwWriting(failure, staged, "the file couldn’t be started");
    }
    try {
        const bool isComplete = pumpHere(*source.reader, lengthOf(source).duration, control, progress,
                                         [&](const AudioBlock& block) { writer->write(block.samples, block.frames); });
        if (!isComplete) return false;  // the writer stops unfinished; staging discards the file
        throwIfReadingFailed(*source.reader, lengthOf(source));
        writer->finish();
    } catch (const SoundFailure& failure) {
        throwWriting(failure, staged, "the file couldn’t be finished");
    }
    return true;
}

}  // namespace

SoundOps::Source::Source() = default;
SoundOps::Source::Source(Source&&) noexcept = default;
SoundOps::Source::~Source() = default;

std::optional<SoundOps::Source> SoundOps::source(const Path& file, AudioFormat format) {
    if (format != AudioFormat::Mp3 && format != AudioFormat::Flac) return std::nullopt;
    auto facts = inspectSoundFile(file);
    if (!facts || statesChannelLayout(*facts)) return std::nullopt;
    // MP3 at another rate is resampled, which is the full engine's work.
    const auto shape = AudioOps::outputShape(format, facts->sampleRate, facts->channels);
    if (shape.sampleRate != facts->sampleRate) return std::nullopt;
    Source source;
    if (format == AudioFormat::Mp3) {
        auto tags = songTags(*facts);
        if (!tags) return std::nullopt;
        source.tags = std::move(*tags);
    }
    source.bitDepth = AudioOps::bitDepth({facts->sampleRate, facts->channels, facts->bitsPerSample, facts->isFloat});
    try {
        source.reader = std::make_unique<SoundFileReader>(file, *facts);
    } catch (const SoundFailure&) {
        return std::nullopt;
    }
    source.file = file;
    source.facts = std::move(*facts);
    return source;
}

bool SoundOps::isIn(const Source& source, AudioFormat format) {
    return format == AudioFormat::Flac && source.facts.container == SoundContainer::Flac;
}

bool SoundOps::convert(Source& source, const Path& destination, AudioFormat format, int bitrate,
                       const JobControl* control, const ProgressCallback& progress) {
    const auto shape = AudioOps::outputShape(format, source.facts.sampleRate, source.facts.channels);
    const bool isWritten = Staging::write(destination, [&](const Path& staged) {
        if (format == AudioFormat::Mp3)
            return writeMP3(staged, source.tags, shape, bitrate, *source.reader, lengthOf(source), control, progress);
        return writeFLAC(staged, source, shape, control, progress);
    });
    if (isWritten && progress) progress(1.0);
    return isWritten;
}

}  // namespace quarrix
